#pragma once
// A click on the toolbar button of a main window's action, made with the mouse as the user
// makes it.
#include <QAction>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

namespace testsupport {

// False when no toolbar of the window shows the action.
inline bool ClickToolbarButton(QMainWindow &window, QAction *action)
{
    for (QToolBar *bar : window.findChildren<QToolBar *>())
        if (QWidget *button = action ? bar->widgetForAction(action) : nullptr) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    return false;
}

} // namespace testsupport
