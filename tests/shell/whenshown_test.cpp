// The tests' answerer of dialogs (support/whenshown.h): a dialog that closes or goes before
// its answer runs leaves the answer for the next one shown, so a test never waits on a
// dialog nobody answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "support/whenshown.h"

namespace {

// A question with an OK button.
std::unique_ptr<QDialog> Question()
{
    auto dialog = std::make_unique<QDialog>();
    auto *ok = new QPushButton(QStringLiteral("OK"), dialog.get());
    QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    return dialog;
}

TEST(WhenShown, ADialogGoneBeforeItsAnswerLeavesTheAnswerForTheNextOne)
{
    struct Case {
        const char *name;
        void (*end)(std::unique_ptr<QDialog> &);
    };
    const Case cases[] = {
        {"closed by the program", [](std::unique_ptr<QDialog> &first) { first->reject(); }},
        {"deleted", [](std::unique_ptr<QDialog> &first) { first.reset(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WhenShown<QDialog> answer(
            [](QDialog *dialog) { QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton); });
        std::unique_ptr<QDialog> first = Question();
        first->open();
        c.end(first);
        QCoreApplication::sendPostedEvents();  // the answer's turn comes: its dialog has gone
        EXPECT_FALSE(answer.Done());

        std::unique_ptr<QDialog> next = Question();
        next->open();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(answer.Done());
        EXPECT_EQ(next->result(), QDialog::Accepted);
        EXPECT_FALSE(next->isVisible());
    }
}

} // namespace
