#pragma once
// Windows wide enough for their titles. Under a window manager a window's title shows in its
// frame beside the frame's icon and buttons, and a window narrower than its title shows it
// cut ("Selec... de..."). Every window of the program that has a title bar is made as wide
// as its title needs when it is shown and when its title changes while it shows: message
// boxes, dialogs and the libraries' windows alike. The user may still make one narrower.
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

} // namespace platform
