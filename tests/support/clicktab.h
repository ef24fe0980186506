#pragma once
// Clicks the tab of a page in the main window's tab bar with the mouse, as the user does.
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "shell/framereg.h"

namespace testsupport {

// False when the page has no tab in the bar or the click did not bring it up.
inline bool ClickTab(int pageIndex)
{
    QTabWidget *tabs = FrameRegistry::Instance()->PageControl();
    const int position = tabs ? tabs->indexOf(FrameRegistry::Instance()->Sheet(pageIndex)) : -1;
    if (position < 0)
        return false;
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(position).center());
    return tabs->currentIndex() == position;
}

} // namespace testsupport
