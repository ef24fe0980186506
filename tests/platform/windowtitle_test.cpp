// While the watch lives, every window with a title bar is as wide as its title needs in the
// window manager's frame, whatever kind of window it is: a dialog, one of fixed size, a tool
// window, a message box of the dialog service, and a window whose title grows. A window without
// a title bar keeps its size; one the user made narrower stays so when it is shown again; one
// widened near the screen's edge stays on the screen.
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

#include "platform/dialogs.h"
#include "platform/windowtitle.h"
#include "support/whenshown.h"

namespace {

const QString kLongTitle = QStringLiteral("Update Mode Logon of a long title");

// The least a frame needs: the title in bold beside an icon and three buttons about as wide
// as the title bar is high.
int Needed(const QString &title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 4 * (metrics.height() + 4);
}

// The program watches its windows from its start; each test here does as long as it runs.
class WindowTitle : public ::testing::Test {
protected:
    platform::WindowTitleWatch watch;
};

// A dialog with a label, which a user can make narrower than its title.
std::unique_ptr<QDialog> LabelledDialog(const QString &title)
{
    auto dialog = std::make_unique<QDialog>();
    (new QVBoxLayout(dialog.get()))->addWidget(new QLabel(QStringLiteral("OK"), dialog.get()));
    dialog->setWindowTitle(title);
    return dialog;
}

// The user drags the window's border: the window manager resizes the window, and the widget
// hears of it from the platform.
void UserResizes(QWidget &window, int width)
{
    window.windowHandle()->resize(width, window.height());
    QApplication::processEvents();
}

QRect FreeArea(const QWidget &window) { return window.screen()->availableGeometry(); }

TEST_F(WindowTitle, EveryKindOfWindowIsWideEnoughForItsTitle)
{
    struct Case {
        const char *name;
        std::function<QDialog *()> make;
    };
    const Case cases[] = {
        {"dialog", [] { return LabelledDialog(QString()).release(); }},
        {"fixed size",
         [] {
             auto *dialog = new QDialog;
             dialog->setFixedSize(90, 40);
             return dialog;
         }},
        {"tool window", [] { return new QDialog(nullptr, Qt::Tool); }},
        {"title bar only",
         [] { return new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog(c.make());
        dialog->setWindowTitle(kLongTitle);
        dialog->show();
        QApplication::processEvents();
        EXPECT_GE(dialog->width(), Needed(kLongTitle));
        EXPECT_GE(dialog->width(), platform::TitleWidth(*dialog));
        if (std::string(c.name) == "fixed size") {
            EXPECT_EQ(dialog->minimumWidth(), dialog->maximumWidth());
            EXPECT_EQ(dialog->height(), 40);
        }
        // A longer title while it shows widens it again.
        const QString longer = kLongTitle + QStringLiteral(" and more words after it");
        dialog->setWindowTitle(longer);
        QApplication::processEvents();
        EXPECT_GE(dialog->width(), Needed(longer));
    }
}

TEST_F(WindowTitle, AWindowWithoutATitleBarKeepsItsSize)
{
    for (const Qt::WindowFlags flags : {Qt::Dialog | Qt::FramelessWindowHint, Qt::Dialog | Qt::CustomizeWindowHint}) {
        QDialog dialog(nullptr, flags);
        dialog.setWindowTitle(kLongTitle);
        dialog.setFixedSize(90, 40);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.width(), 90);
        EXPECT_EQ(platform::TitleWidth(dialog), 0);
    }
}

TEST_F(WindowTitle, AMessageBoxOfTheDialogServiceShowsItsCaptionWhole)
{
    const QString caption = QStringLiteral("A caption much longer than the text below it");
    int width = 0;
    testsupport::WhenShown<QMessageBox> answer([&width](QMessageBox *box) {
        width = box->width();
        box->accept();
    });
    platform::QtDialogService().MessageBox(QStringLiteral("OK?"), caption, platform::MB_OK);
    EXPECT_TRUE(answer.Done());
    EXPECT_GE(width, Needed(caption));
}

// The user's width is the user's: a window made narrower than its title stays so when it is
// hidden and shown again. A new title is fitted again, whether it comes while the window shows
// or while it is hidden.
TEST_F(WindowTitle, AWindowTheUserMadeNarrowerStaysSoUntilItsTitleChanges)
{
    for (const bool hiddenMeanwhile : {false, true}) {
        SCOPED_TRACE(hiddenMeanwhile ? "title changed while hidden" : "title changed while shown");
        auto dialog = LabelledDialog(kLongTitle);
        dialog->show();
        QApplication::processEvents();
        ASSERT_GE(dialog->width(), Needed(kLongTitle));
        UserResizes(*dialog, 120);
        ASSERT_EQ(dialog->width(), 120);

        dialog->hide();
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(dialog->width(), 120);

        const QString longer = kLongTitle + QStringLiteral(" and more");
        if (hiddenMeanwhile)
            dialog->hide();
        dialog->setWindowTitle(longer);
        dialog->show();
        QApplication::processEvents();
        EXPECT_GE(dialog->width(), Needed(longer));
    }
}

// A window widened for its title moves left as far as it must to end on the screen, and is
// never wider than the screen's free area; so also a window whose title grows while it shows.
TEST_F(WindowTitle, AWindowWidenedNearTheScreensEdgeStaysOnTheScreen)
{
    struct Case {
        const char *name;
        QString title;
        bool renamedWhileShown;
    };
    const Case cases[] = {
        {"long title", kLongTitle, false},
        {"title grown while shown", kLongTitle, true},
        {"title wider than the screen", kLongTitle.repeated(8), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = LabelledDialog(c.renamedWhileShown ? QStringLiteral("OK") : c.title);
        dialog->resize(100, 60);
        const QRect room = FreeArea(*dialog);
        dialog->move(room.right() - 200, room.top() + 100);
        dialog->show();
        QApplication::processEvents();
        if (c.renamedWhileShown) {
            ASSERT_LT(dialog->width(), Needed(c.title));
            dialog->setWindowTitle(c.title);
            QApplication::processEvents();
        }
        const int borders = dialog->frameGeometry().width() - dialog->width();
        EXPECT_GE(dialog->width(), std::min(Needed(c.title), room.width() - borders));
        EXPECT_TRUE(room.contains(dialog->frameGeometry())) << dialog->frameGeometry().right() << " > " << room.right();
        EXPECT_EQ(dialog->y(), room.top() + 100);
    }
}

// A box of the dialog service shown while a window stays on top opens over that window and
// below it, centred on it as far as the screen allows, at the width its caption gives it: the
// whole box in sight, also when the window on top stands at the screen's right edge.
TEST_F(WindowTitle, ABoxOverAWindowOnTopIsPlacedByTheWidthItsTitleGivesIt)
{
    const QString caption = QStringLiteral("A caption much longer than the text below it");
    for (const bool atTheEdge : {false, true}) {
        SCOPED_TRACE(atTheEdge ? "owner at the right edge" : "owner in the middle");
        QDialog owner(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        owner.setWindowTitle(QStringLiteral("Information"));
        owner.setFixedSize(260, 90);
        const QRect room = FreeArea(owner);
        owner.move(atTheEdge ? room.right() - owner.width() : room.center().x() - owner.width() / 2, room.top() + 60);
        owner.show();
        QApplication::processEvents();

        QRect box;
        QWidget *boxOwner = nullptr;
        testsupport::WhenShown<QMessageBox> answer([&](QMessageBox *shown) {
            box = shown->frameGeometry();
            boxOwner = shown->parentWidget();
            QTest::mouseClick(shown->button(QMessageBox::Ok), Qt::LeftButton);
        });
        platform::QtDialogService().MessageBox(QStringLiteral("OK?"), caption, platform::MB_OK);
        ASSERT_TRUE(answer.Done());
        EXPECT_EQ(boxOwner, &owner);
        EXPECT_GE(box.width(), Needed(caption));
        EXPECT_TRUE(room.contains(box)) << box.right() << " > " << room.right();
        EXPECT_GT(box.top(), owner.frameGeometry().bottom());
        if (!atTheEdge) {
            EXPECT_NEAR(box.center().x(), owner.frameGeometry().center().x(), 2);
        }
    }
}

} // namespace
