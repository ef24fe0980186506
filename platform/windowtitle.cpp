#include "windowtitle.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "guard.h"

namespace platform {

namespace {

// The title bar's font of the desktop's theme, bold: window managers draw titles in a bold
// face, at most the size of the application's font.
QFont TitleFont()
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return font;
}

bool HasTitleBar(const QWidget &window)
{
    if (!window.isWindow())
        return false;
    const Qt::WindowFlags flags = window.windowFlags();
    const Qt::WindowType type = window.windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
        return false;
    if (flags.testFlag(Qt::FramelessWindowHint))
        return false;
    return !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowTitleHint);
}

// The title a window had when it was last hidden: shown again with it, the window keeps the
// width it had, which may be one the user chose.
constexpr char kHiddenWithTitle[] = "platform.hiddenWithTitle";

// Moves a window left and up as far as needed for its frame to end inside its screen's free
// area. A window not framed yet gets its title bar above the place it is given: that room
// stays inside the area too.
void KeepInScreen(QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const int titleBar = window.geometry().top() > frame.top() ? 0 : TitleBarHeight();
    QPoint at = frame.topLeft();
    if (frame.right() > room.right())
        at.setX(std::max(room.left(), room.right() + 1 - frame.width()));
    if (frame.bottom() > room.bottom())
        at.setY(std::max(room.top() + titleBar, room.bottom() + 1 - frame.height()));
    if (at != frame.topLeft())
        window.move(at);
}

} // namespace

int TitleBarHeight()
{
    int measured = 0;
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && HasTitleBar(*w))
            measured = std::max(measured, w->geometry().top() - w->frameGeometry().top());
    return std::max(measured, QFontMetrics(TitleFont()).height() + 8);
}

int TitleWidth(const QWidget &window)
{
    if (!HasTitleBar(window) || window.windowTitle().isEmpty())
        return 0;
    // The frame's icon and its three buttons (minimize, maximize, close), each about a
    // square of the title bar's height, and the bar's margins.
    int width = QFontMetrics(TitleFont()).horizontalAdvance(window.windowTitle()) + 4 * TitleBarHeight() + 24;
    if (const QScreen *screen = window.screen())
        width = std::min(width, screen->availableGeometry().width());
    return width;
}

void FitTitle(QWidget &window)
{
    int needed = TitleWidth(window);
    // The frame's borders too fit on the screen.
    if (const QScreen *screen = window.screen())
        needed = std::min(needed, screen->availableGeometry().width() - (window.frameGeometry().width() - window.width()));
    if (needed <= window.width())
        return;
    const bool fixed = window.minimumWidth() == window.maximumWidth();
    if (window.maximumWidth() < needed)
        window.setMaximumWidth(needed);
    if (fixed)
        window.setMinimumWidth(needed);
    window.resize(needed, window.height());
    KeepInScreen(window);
}

WindowTitleWatch::WindowTitleWatch() { QCoreApplication::instance()->installEventFilter(this); }

WindowTitleWatch::~WindowTitleWatch()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool WindowTitleWatch::eventFilter(QObject *watched, QEvent *event)
{
    // Show comes before the window maps, so it maps at its width; ShowToParent after a
    // window's own show handler, which may have sized it again (a message box does).
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::ShowToParent && type != QEvent::Hide &&
        type != QEvent::WindowTitleChange)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!HasTitleBar(*window))
        return false;
    Guarded([type, window] {
        if (type == QEvent::Hide)
            window->setProperty(kHiddenWithTitle, window->windowTitle());
        else if (type == QEvent::WindowTitleChange ? window->isVisible()
                                                   : window->property(kHiddenWithTitle).toString() != window->windowTitle())
            FitTitle(*window);
    });
    return false;
}

} // namespace platform
