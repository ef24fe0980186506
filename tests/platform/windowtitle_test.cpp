// Every window with a title bar is as wide as its title needs in the window manager's frame,
// whatever kind of window it is: a dialog, one of fixed size, a tool window, a message box of
// the dialog service, and a window whose title grows while it shows. A window without a title
// bar keeps its size.
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

#include "platform/dialogs.h"
#include "platform/windowtitle.h"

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

TEST(WindowTitle, EveryKindOfWindowIsWideEnoughForItsTitle)
{
    struct Case {
        const char *name;
        std::function<QDialog *()> make;
    };
    const Case cases[] = {
        {"dialog",
         [] {
             auto *dialog = new QDialog;
             (new QVBoxLayout(dialog))->addWidget(new QLabel(QStringLiteral("OK"), dialog));
             return dialog;
         }},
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

TEST(WindowTitle, AWindowWithoutATitleBarKeepsItsSize)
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

TEST(WindowTitle, AMessageBoxOfTheDialogServiceShowsItsCaptionWhole)
{
    const QString caption = QStringLiteral("A caption much longer than the text below it");
    int width = 0;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                width = box->width();
                box->accept();
            }
    });
    platform::QtDialogService().MessageBox(QStringLiteral("OK?"), caption, platform::MB_OK);
    EXPECT_GE(width, Needed(caption));
}

} // namespace
