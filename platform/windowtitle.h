#pragma once
// Windows wide enough for their titles. Under a window manager a window's title shows in its
// frame beside the frame's icon and buttons, and a window narrower than its title shows it
// cut ("Selec... de..."). While a WindowTitleWatch lives, every window of the program that
// has a title bar is made as wide as its title needs when it is first shown and whenever its
// title changes: message boxes, dialogs and the libraries' windows alike. A window shown again
// with the same title keeps the width it had, so one the user made narrower stays so. A window
// widened near the edge of its screen moves back inside the screen's free area.
#include <QObject>

#include "platform_export.h"

class QWidget;

namespace platform {

// The width a window needs for its title in the window manager's frame: the title in the
// title bar's font (bold, as window managers draw titles) and room for the frame's icon and
// its three buttons; at most the width of the screen. 0 for a window without a title bar.
PLATFORM_API int TitleWidth(const QWidget &window);
// The height of the title bar a window manager puts above a window: as measured on a shown
// window of the program that has one, and at least as high as the title's letters and a
// margin (before any window is framed, or with no window manager).
PLATFORM_API int TitleBarHeight();
// Widens a window that is narrower than its title needs (a window of fixed width keeps a
// fixed width, the wider one) and moves it left and up as far as its frame then needs to stay
// inside its screen's free area. Does nothing to a window that is wide enough.
PLATFORM_API void FitTitle(QWidget &window);

// Fits the application's windows to their titles while it lives (an event filter on the
// application). The program makes one at its start; a test makes one where it needs it.
class PLATFORM_API WindowTitleWatch : public QObject {
public:
    WindowTitleWatch();
    ~WindowTitleWatch() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace platform
