#pragma once
// Clicks tabs with the mouse, as the user does. The main window's tabs stand in several rows,
// where QTabBar::tabRect() does not tell their place: TabRect() does, for any tab control.
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "shell/framereg.h"
#include "shell/multirowtabs.h"

namespace testsupport {

// The tab's rectangle in its tab bar.
inline QRect TabRect(const QTabWidget *tabs, int position)
{
    if (const auto *rows = dynamic_cast<const MultiRowTabBar *>(tabs->tabBar()))
        return rows->RowTabRect(position);
    return tabs->tabBar()->tabRect(position);
}

// False when the tab is not shown whole in the bar or the click did not bring it up.
inline bool ClickTabAt(QTabWidget *tabs, int position)
{
    const QRect where = TabRect(tabs, position);
    if (where.isEmpty() || !tabs->tabBar()->rect().contains(where))
        return false;
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, where.center());
    return tabs->currentIndex() == position;
}

// False when the page has no tab in the main window's bar or the click did not bring it up.
inline bool ClickTab(int pageIndex)
{
    QTabWidget *tabs = FrameRegistry::Instance()->PageControl();
    const int position = tabs ? tabs->indexOf(FrameRegistry::Instance()->Sheet(pageIndex)) : -1;
    return position >= 0 && ClickTabAt(tabs, position);
}

} // namespace testsupport
