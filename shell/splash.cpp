/*
 * Shows start-up progress in a frameless window that its caller moves on by hand. Step, SetText
 * and Fill change the bar or the text and then call PaintNow, so the change is seen even while
 * start-up code keeps the event loop from running.
 */
#include "shell/splash.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TfrmSplash *frmSplash = nullptr;

TfrmSplash::TfrmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAccessibleName(QStringLiteral("Veltranix"));
    setFixedSize(440, 220);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0x10, 0x3a, 0x6b));
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 18);
    auto *title = new QLabel(QStringLiteral("Veltranix"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setPointSize(26);
    big.setBold(true);
    title->setFont(big);
    auto *subtitle = new QLabel(QStringLiteral("Total Sulphur Analyzer Desktop"), this);
    subtitle->setObjectName(QStringLiteral("lblSubtitle"));
    layout->addWidget(title);
    layout->addWidget(subtitle);
    // The stretch takes the spare height, which holds the titles at the top and the bar and text
    // at the bottom.
    layout->addStretch(1);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    bar_->setAccessibleName(QStringLiteral("Start-up progress"));
    bar_->setRange(0, kSteps);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(14);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(bar_);
    layout->addWidget(label_);

    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmSplash::Step(const QString &text)
{
    // Further steps on a full bar leave it full: min(20 + 1, 20) is 20.
    bar_->setValue(std::min(bar_->value() + 1, kSteps));
    // An empty text keeps the line already shown, whereas SetText with an empty text clears it.
    if (!text.isEmpty())
        label_->setText(text);
    PaintNow();
}

void TfrmSplash::SetText(const QString &text)
{
    label_->setText(text);
    PaintNow();
}

void TfrmSplash::Fill()
{
    bar_->setValue(kSteps);
    PaintNow();
}

int TfrmSplash::Position() const
{
    return bar_->value();
}

QString TfrmSplash::Text() const
{
    return label_->text();
}

// Uses repaint(), which paints before it returns; update() would wait for the event loop. A hidden
// window is skipped and shows its current values when it first appears.
void TfrmSplash::PaintNow()
{
    if (isVisible())
        repaint();
}
