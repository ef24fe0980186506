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

// Widens a window that is narrower than its title needs; a window of fixed width keeps a
// fixed width, the wider one.
void FitTitle(QWidget &window)
{
    const int needed = TitleWidth(window);
    if (needed <= window.width())
        return;
    const bool fixed = window.minimumWidth() == window.maximumWidth();
    if (window.maximumWidth() < needed)
        window.setMaximumWidth(needed);
    if (fixed)
        window.setMinimumWidth(needed);
    window.resize(needed, window.height());
}

// Watches every window of the application as it is shown or renamed.
class TitleWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Show comes before the window maps, so it maps at its width; ShowToParent after a
        // window's own show handler, which may have sized it again (a message box does).
        if (type != QEvent::Show && type != QEvent::ShowToParent && type != QEvent::WindowTitleChange)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!HasTitleBar(*window) || (type == QEvent::WindowTitleChange && !window->isVisible()))
            return false;
        Guarded([window] { FitTitle(*window); });
        return false;
    }
};

void WatchWindowTitles()
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new TitleWatch(application));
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

} // namespace platform

// Every application of a process that loads this library watches its windows from its start.
static void WatchWindowTitlesFromTheStart() { platform::WatchWindowTitles(); }
Q_COREAPP_STARTUP_FUNCTION(WatchWindowTitlesFromTheStart)
