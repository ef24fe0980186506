#pragma once
// Clicks the tool bar button of a main window's action with the mouse, as a user does.
#include <QAction>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace testsupport {

// The button that shows the action on one of the window's tool bars; null when none does.
inline QWidget *ToolbarButton(const QMainWindow &window, const QAction &action)
{
    for (QToolBar *bar : window.findChildren<QToolBar *>())
        if (QWidget *button = bar->widgetForAction(const_cast<QAction *>(&action)))
            return button;
    return nullptr;
}

inline void ClickToolbarButton(const QMainWindow &window, const QAction &action)
{
    QWidget *button = ToolbarButton(window, action);
    ASSERT_TRUE(button) << action.objectName().toStdString() << " is on no tool bar";
    ASSERT_TRUE(button->isEnabled()) << action.objectName().toStdString() << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace testsupport
