/*
 * Builds and paints the window shown during long work and keeps one shared instance of it. Wait()
 * creates the dialog when there is none; callers then move the bar with StepIt, and each new value
 * repaints the row of segments. The hourglass runs on its own timer, which depends on being
 * visible, so it needs no help from the caller but does need a running event loop. Cancelling is
 * only a flag and a signal: the work itself must look at CancelRequested or handle CancelPressed,
 * since nothing here stops it.
 */
#include "shell/wait.h"

#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/mainform.h"

namespace {

const QColor kAqua(0, 255, 255);
// Becomes null by itself when the dialog is destroyed elsewhere, so Wait() builds a new one
// instead of returning a dangling pointer.
QPointer<TWait> gWait;

// Centres a window on another (on the primary screen when there is none).
void CentreOn(QWidget *window, const QWidget *over)
{
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With neither a visible window nor a screen the rectangle stays invalid, and the window keeps
    // its position.
    if (area.isValid())
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

} // namespace

// --- TAdvProgressBar ---------------------------------------------------------------------

TAdvProgressBar::TAdvProgressBar(QWidget *parent) : QProgressBar(parent), levelColour_(kAqua)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void TAdvProgressBar::SetSteps(int steps)
{
    // At least one segment, because paintEvent divides by this number.
    steps_ = std::max(1, steps);
    update();
}

// QProgressBar ignores a value outside its range, so the sum is capped: from 95 with a step of 10
// the bar goes to 100 instead of staying at 95.
void TAdvProgressBar::StepIt() { setValue(std::min(maximum(), value() + step_)); }

void TAdvProgressBar::SetLevelColor(const QColor &colour)
{
    levelColour_ = colour;
    update();
}

void TAdvProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // One pixel smaller, since drawRect puts its right and bottom lines just outside the rectangle
    // it is given.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    const int range = maximum() - minimum();
    // An empty range counts as nothing done. The clamp also covers a reset bar, whose value lies
    // one below the minimum.
    const double done = range > 0 ? std::clamp(double(value() - minimum()) / range, 0.0, 1.0) : 0.0;
    const QRectF inner = QRectF(frame).adjusted(2, 2, -1, -1);
    const double gap = 2;
    // The gaps are taken off before dividing: 218 pixels and 10 segments leave (218 - 18) / 10 =
    // 20 pixels each.
    const double width = (inner.width() - gap * (steps_ - 1)) / steps_;
    // Progress counted in segments: 25 of 100 with 10 segments gives 2.5, so two are drawn whole
    // and the third half wide.
    const double filled = done * steps_;
    for (int i = 0; i < steps_ && i < filled; ++i) {
        const double part = std::min(1.0, filled - i);  // the last segment fills smoothly
        painter.fillRect(QRectF(inner.left() + i * (width + gap), inner.top(), width * part, inner.height()),
                         levelColour_);
    }
}

// --- TAnimatedIcon -----------------------------------------------------------------------

TAnimatedIcon::TAnimatedIcon(QWidget *parent) : QWidget(parent)
{
    setFixedSize(32, 32);
    timer_.setInterval(150);
    connect(&timer_, &QTimer::timeout, this, &TAnimatedIcon::NextFrame);
}

void TAnimatedIcon::SetAnimated(bool animated)
{
    animated_ = animated;
    UpdateTimer();
}

void TAnimatedIcon::NextFrame()
{
    // Eight frames of 150 ms make a cycle of 1.2 seconds.
    frame_ = (frame_ + 1) % 8;
    update();
}

void TAnimatedIcon::UpdateTimer()
{
    if (animated_ && isVisible())
        timer_.start();
    else
        timer_.stop();
}

// Qt changes the visible state before it sends the show and hide events, so UpdateTimer already
// sees the new state in both handlers.
void TAnimatedIcon::showEvent(QShowEvent *) { UpdateTimer(); }

void TAnimatedIcon::hideEvent(QHideEvent *) { UpdateTimer(); }

void TAnimatedIcon::paintEvent(QPaintEvent *)
{
    // An hourglass whose sand runs down over the first frames and which turns over at the end.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    // Frames 6 and 7 turn the glass by 60 and 120 degrees. The next step would be 180, which looks
    // the same as frame 0: the full lower half has become the upper one.
    if (frame_ >= 6)
        painter.rotate((frame_ - 5) * 60.0);
    const double h = height() / 2.0 - 3, w = width() / 2.0 - 8;
    QPainterPath glass;
    glass.moveTo(-w, -h);
    glass.lineTo(w, -h);
    glass.lineTo(1.5, 0);
    glass.lineTo(w, h);
    glass.lineTo(-w, h);
    glass.lineTo(-1.5, 0);
    glass.closeSubpath();
    painter.setPen(QPen(QColor(80, 60, 20), 1.5));
    painter.setBrush(QColor(235, 245, 255));
    painter.drawPath(glass);
    // Frame 3 gives 0.6; frames 5 to 7 stay at 1, so the glass turns with all its sand at one end.
    const double sand = std::min(frame_, 5) / 5.0;  // share of the sand already run down
    const QColor sandColour(222, 170, 60);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sandColour);
    // The surface sinks towards the neck and narrows at the same rate, which keeps the sand inside
    // the glass. At 32 pixels h is 13 and w is 8, so frame 3 puts it at -5.19 with a half width of
    // 3.2.
    const double topLevel = -h * (1 - sand) + 0.01;
    QPainterPath top;
    top.moveTo(-w * (1 - sand), topLevel);
    top.lineTo(w * (1 - sand), topLevel);
    top.lineTo(0, -0.5);
    top.closeSubpath();
    if (sand < 1)
        painter.drawPath(top);
    QPainterPath bottom;
    bottom.moveTo(-w * sand, h - 0.5);
    bottom.lineTo(w * sand, h - 0.5);
    bottom.lineTo(0, h * (1 - sand) + 0.5);
    bottom.closeSubpath();
    if (sand > 0)
        painter.drawPath(bottom);
    painter.setPen(QPen(QColor(80, 60, 20), 2));
    painter.drawLine(QPointF(-w - 2, -h), QPointF(w + 2, -h));
    painter.drawLine(QPointF(-w - 2, h), QPointF(w + 2, h));
}

// --- TWait -------------------------------------------------------------------------------

TWait::TWait(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Wait"));
    setWindowTitle(QStringLiteral("Information"));
    setAccessibleName(QStringLiteral("Information"));
    setCursor(Qt::WaitCursor);

    Label1 = new QLabel(QStringLiteral("Processing Data, Please Wait..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleName(Label1->text());
    QFont font = Label1->font();
    font.setPixelSize(13);
    Label1->setFont(font);

    AniIcon1 = new TAnimatedIcon(this);
    AniIcon1->setObjectName(QStringLiteral("AniIcon1"));
    AniIcon1->setAccessibleName(QStringLiteral("Busy"));

    Progress = new TAdvProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setAccessibleName(QStringLiteral("Progress"));
    Progress->setFixedHeight(18);

    auto *top = new QHBoxLayout;
    top->addWidget(AniIcon1);
    top->addSpacing(8);
    top->addWidget(Label1, 1);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(QStringLiteral("Cancel"));
    // A child widget inherits its parent's cursor, and the wait cursor would make the button look
    // unusable.
    btnCancel->setCursor(Qt::ArrowCursor);
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        cancelRequested_ = true;
        emit CancelPressed();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Progress);
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
    setFixedSize(320, 96);
}

void TWait::ShowCancel(bool show)
{
    // The window is reused, so a request left from earlier work would stop the next one at its
    // first check. Call this before the work starts: a later call drops a request already made.
    cancelRequested_ = false;
    btnCancel->setVisible(show);
    setFixedSize(320, show ? 130 : 96);
}

// The base method is not called, so neither Escape nor a close request hides the dialog; the code
// that showed it has to hide it.
void TWait::reject()
{
    if (btnCancel->isVisible()) {
        cancelRequested_ = true;
        emit CancelPressed();
    }
}

void TWait::showEvent(QShowEvent *event)
{
    // Runs at every show, so the window follows a main window that has moved. A main form that is
    // no widget casts to null and leads to the screen.
    CentreOn(this, qobject_cast<QWidget *>(platform::MainForm()));
    QDialog::showEvent(event);
}

TWait *Wait()
{
    if (!gWait)
        gWait = new TWait;
    return gWait;
}

void CleanupWait()
{
    // The dialog has no parent to delete it, so this must run while the application object still
    // exists. Deleting null is harmless, and a later Wait() creates a new window.
    delete gWait.data();
    gWait = nullptr;
}
