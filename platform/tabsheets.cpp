/*
 * Brings a tab control's bar in line with a list of sheets in two steps: it first moves off a
 * current sheet that is to go, then walks the list once, removing and inserting tabs.
 */
#include "platform/tabsheets.h"

#include <QTabWidget>

namespace platform {

void ShowSheets(QTabWidget *tabs, const std::vector<TabSheet> &sheets,
                const std::function<bool(const QWidget *sheet)> &shown)
{
    if (QWidget *current = tabs->currentWidget(); current && !shown(current)) {
        QWidget *before = nullptr;
        QWidget *after = nullptr;
        bool passed = false;
        for (const TabSheet &s : sheets) {
            if (s.sheet == current)
                passed = true;
            else if (shown(s.sheet) && tabs->indexOf(s.sheet) >= 0 && !passed)
                before = s.sheet;
            else if (shown(s.sheet) && tabs->indexOf(s.sheet) >= 0 && !after)
                after = s.sheet;
        }
        if (QWidget *next = before ? before : after)
            tabs->setCurrentWidget(next);
    }
    int position = 0;
    for (const TabSheet &s : sheets) {
        const int tab = tabs->indexOf(s.sheet);
        if (!shown(s.sheet)) {
            if (tab >= 0)
                tabs->removeTab(tab);
            continue;
        }
        // position counts the shown sheets passed so far: with A, B and C listed and B coming
        // back, A has raised it to 1, so B goes in between A and C.
        if (tab < 0)
            tabs->insertTab(position, s.sheet, s.caption);
        ++position;
    }
}

} // namespace platform
