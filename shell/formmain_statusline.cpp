// The main window's status line: the hint panel, the special panel, the progress bar, the
// clock and the two link icons.
#include "shell/formmain.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

#include "controls/Kcomponentcommon.h"
#include "controls/Kstatusbar.h"
#include "platform/clock.h"
#include "shell/formmain_parts.h"
#include "shell/linklamp.h"

using namespace formmainparts;

namespace {

// Status-line panel widths, by panel.
constexpr int kPanelWidths[] = {509, 150, 100, 175, 21, 21, 21};

const QString kClockFormat = QStringLiteral("MMMM d, yyyy h:mm:ss AP");

// The clock panel's width: its designed width, or what the widest time it can show needs in
// the font the status line really has (the designed font may be missing and another one
// wider), so the date and time are never cut.
int ClockPanelWidth(const QLabel &panel)
{
    const QLocale locale = QLocale::system();
    const QFontMetrics metrics(panel.font());
    int widest = 0;
    for (int month = 1; month <= 12; ++month)
        for (const QTime time : {QTime(12, 58, 58), QTime(0, 58, 58)})
            widest = std::max(widest, metrics.horizontalAdvance(
                                          locale.toString(QDateTime(QDate(2028, month, 28), time), kClockFormat)));
    // The sunken frame on both sides, and a few pixels so the text does not touch it.
    return std::max(kPanelWidths[ClockPanel], widest + 2 * panel.frameWidth() + 6);
}

} // namespace

void TFormMain::BuildStatusLine()
{
    statusLine_ = new TKStatusBar(this);
    statusLine_->setObjectName(QStringLiteral("StatusLine"));
    statusLine_->setAccessibleName(QStringLiteral("Status line"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    statusLine_->setFont(font);
    for (int width : kPanelWidths)
        statusLine_->AddPanel(width);
    setStatusBar(statusLine_);
    auto host = [this](int panel, QWidget *widget) {
        auto *label = statusLine_->findChild<QLabel *>(QStringLiteral("Panel%1").arg(panel));
        auto *layout = new QHBoxLayout(label);
        layout->setContentsMargins(2, 1, 2, 1);
        layout->addWidget(widget);
        return label;
    };
    specialPanel_ = new QLabel(statusLine_);
    specialPanel_->setObjectName(QStringLiteral("SpecialPanel"));
    specialPanel_->setAccessibleName(QStringLiteral("Status"));
    specialPanel_->setAlignment(Qt::AlignCenter);
    specialPanel_->setFixedHeight(18);
    specialPanel_->setAutoFillBackground(true);
    host(SpecialLinePanel, specialPanel_);
    statusProgress_ = new QProgressBar(statusLine_);
    statusProgress_->setObjectName(QStringLiteral("StatusProgress"));
    statusProgress_->setAccessibleName(QStringLiteral("Progress"));
    statusProgress_->setRange(0, 100);
    statusProgress_->setValue(0);
    statusProgress_->setTextVisible(true);
    statusProgress_->setFixedSize(96, 18);
    // Opaque: a step repaints the bar alone, not the panel under it.
    statusProgress_->setAutoFillBackground(true);
    host(ProgressPanel, statusProgress_);
    SetStatusText({});
    // The link lamps sit in their panels: a lamp that changes repaints itself alone, not
    // the panel's frame around it.
    const auto lamp = [&](int panel, const QString &name) {
        auto *lamp = new TLinkLamp(statusLine_);
        lamp->setObjectName(name + QStringLiteral("Lamp"));
        lamp->setAccessibleName(name);
        QLayout *layout = host(panel, lamp)->layout();
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setAlignment(lamp, Qt::AlignCenter);
        return lamp;
    };
    rxLamp_ = lamp(RxPanel, QStringLiteral("Receive"));
    txLamp_ = lamp(TxPanel, QStringLiteral("Send"));
    if (auto *clock = statusLine_->findChild<QLabel *>(QStringLiteral("Panel%1").arg(ClockPanel)))
        statusLine_->SetPanelWidth(ClockPanel, ClockPanelWidth(*clock));
    SetIcons(-1, -1);
    SetIcons(0, 0);
    statusRepaints_ = 0;
    StatusBarTimerTimer();
}

void TFormMain::SetIcons(int rx, int tx)
{
    rxIcon_ = rx;
    txIcon_ = tx;
    ++statusRepaints_;
    if (!statusLine_)
        return;
    // Only a lamp whose colour changes repaints; the rest of the status line stays as it
    // is. A link state comes with every request.
    rxLamp_->Show(rx);
    txLamp_->Show(tx);
}

void TFormMain::ShowCommState(int state)
{
    static constexpr int kPairs[5][2] = {{0, 0}, {1, 1}, {1, 2}, {2, 1}, {3, 3}};
    if (state < 0 || state > 4) {
        SetIcons(0, 0);
        return;
    }
    const int rx = kPairs[state][0];
    const int tx = kPairs[state][1];
    if (rx == rxIcon_ && tx == txIcon_)
        return;
    // The link going idle clears panel 0, but not a control's reason for refusing the user's
    // entry: that stays until the user acts on it.
    if (state <= 1 && !ControlErrorShowing(this))
        statusLine_->SetPanelText(HintPanel, QString());
    SetIcons(rx, tx);
}

void TFormMain::OnCommProgress(int step)
{
    // QProgressBar paints a new value at once, a synchronous repaint that waits for the X
    // server each time. The bar steps with every request of the link (some 35 a poll), so a
    // step is painted with the window's next update instead, together with the link lamps.
    const auto later = [this](auto change) {
        statusProgress_->setUpdatesEnabled(false);
        change();
        statusProgress_->setUpdatesEnabled(true);  // schedules the paint
    };
    // Without a maximum (none set yet, or a command that expects no steps) the bar stays
    // empty and still: a range of 0..0 would make it Qt's busy bar, animated until the next
    // command sets a maximum.
    const int maximum = std::max(progressMax_, 1);
    if (statusProgress_->maximum() != maximum)
        later([&] { statusProgress_->setMaximum(maximum); });
    if (step == 1 && progressMax_ > 0) {
        const int next = statusProgress_->value() + 1;
        later([&] { statusProgress_->setValue(next > progressMax_ ? 0 : next); });
    } else if (step == 0) {
        later([this] { statusProgress_->setValue(0); });
    }
    busy_->LinkStep();
}

void TFormMain::StatusBarTimerTimer()
{
    const QDateTime now = platform::CurrentClock().Now();
    statusLine_->SetPanelText(ClockPanel, QLocale::system().toString(now, kClockFormat));
    if (auto *label = statusLine_->findChild<QLabel *>(QStringLiteral("Panel%1").arg(ClockPanel)))
        label->setAlignment(Qt::AlignCenter);
}

void TFormMain::SetProgressMax(int32_t steps)
{
    progressMax_ = steps;
    statusProgress_->setValue(0);
}

void TFormMain::SetStatusText(const std::string &text)
{
    if (text.empty()) {
        statusProgress_->setValue(0);
        // A command's work is over: the outcome of the user's last action shows again.
        ShowStatus(heldStatus_, false);
        return;
    }
    ShowStatus(QString::fromStdString(text), true);
}

void TFormMain::StatusMessage(const QString &text)
{
    heldStatus_ = text;
    ShowStatus(text, false);
}

void TFormMain::UserActs()
{
    if (heldStatus_.isEmpty())
        return;
    heldStatus_.clear();
    if (!workingShown_)
        ShowStatus(QString(), false);
}

void TFormMain::ShowStatus(const QString &text, bool working)
{
    // A command's working text shows on white; an outcome, or nothing, on the panel's colour.
    workingShown_ = working;
    QPalette colours = specialPanel_->palette();
    colours.setColor(QPalette::Window, working ? QColor(Qt::white) : palette().color(QPalette::Button));
    specialPanel_->setPalette(colours);
    ShowSpecialText(text);
}

void TFormMain::ShowSpecialText(const QString &text)
{
    // A text longer than the panel (a saved file's name, a command's outcome) widens it as
    // far as the hint panel can give; what still does not fit loses its middle, so its start
    // and its end (the file name) stay visible. The whole text is the panel's tool tip and
    // what assistive technology reads.
    const int base = kPanelWidths[SpecialLinePanel];
    int others = 0;
    for (int panel = ProgressPanel; panel < statusLine_->PanelCount(); ++panel)
        others += statusLine_->PanelWidth(panel);
    const int room = std::max(base, statusLine_->width() - others - 120);
    const int width = std::clamp(specialPanel_->fontMetrics().horizontalAdvance(text) + 24, base, room);
    if (statusLine_->PanelWidth(SpecialLinePanel) != width)
        statusLine_->SetPanelWidth(SpecialLinePanel, width);
    // The special panel has the fixed size its panel leaves it, so a new text repaints it
    // alone: sized by its panel's layout, it would have that layout done again with every
    // text (a command's working text and its end, twice a poll).
    QWidget *holder = specialPanel_->parentWidget();
    const QMargins margins = holder->layout()->contentsMargins();
    const int inner = holder->contentsRect().width() - margins.left() - margins.right();
    if (specialPanel_->minimumWidth() != inner || specialPanel_->maximumWidth() != inner)
        specialPanel_->setFixedWidth(inner);
    specialPanel_->setText(specialPanel_->fontMetrics().elidedText(text, Qt::ElideMiddle, width - 12));
    specialPanel_->setToolTip(text);
    specialPanel_->setAccessibleName(text.isEmpty() ? QStringLiteral("Status") : text);
}

void TFormMain::ShowWriteResult(const CommandResult &result, const QString &success)
{
    if (result.Succeeded())
        StatusMessage(success);
    else if (!result.Pending())
        StatusMessage(QString::fromStdString(result.reason));
}
