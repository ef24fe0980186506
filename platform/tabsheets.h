#pragma once
// A tab sheet's "tab visible" of the designed platform: a sheet that is not shown is out of
// every reach, not only out of sight. Qt's QTabWidget::setTabVisible only hides the tab:
// Ctrl+Tab, Ctrl+Shift+Tab, the tab bar's arrow keys and its wheel still step onto the
// hidden tab, and a screen reader lists it and can press it, so its page comes up under the
// caption of another. Here a sheet that is not shown is taken out of the bar instead and put
// back at its place when it is shown again.
#include <QString>
#include <functional>
#include <vector>

#include "platform_export.h"

class QTabWidget;
class QWidget;

namespace platform {

struct TabSheet {
    QWidget *sheet;   // a page of the tab control (its child, also while taken out)
    QString caption;  // its tab's text
};

// Keeps in the tab control's bar exactly the sheets that shown() keeps, in the order of
// sheets. A sheet taken out stays a child of the tab control, so its controls keep their
// points and take part in every broadcast. A current sheet that goes is left first for the
// nearest shown one before it (or after it, when none is before), so no sheet that goes is
// shown on the way.
PLATFORM_API void ShowSheets(QTabWidget *tabs, const std::vector<TabSheet> &sheets,
                             const std::function<bool(const QWidget *sheet)> &shown);

} // namespace platform
