/*
 * Shows the progress of a firmware upgrade as labels that are black, blinking or blue, in front of
 * a semi-transparent picture. TfmUpgrade builds the labels and the picture window, fills the
 * process-wide CommandLine with steps pointing at those labels, then replays the stage flags from
 * the status file as finished groups. Afterwards SetStepState() changes states and paints the
 * pending and done colours, while a timer tick paints whatever is in progress. The steps must be
 * built before the flags are replayed, because a state set for a group that is not in the list is
 * dropped.
 */
#include "commands/upgradewindow.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/paths.h"
#include "platform/savefile.h"
#include "platform/singleton.h"

namespace {

// constinit has the holder initialised at compile time, so it is usable whatever the order in
// which other static objects are constructed. The list itself is made on demand by Instance().
constinit platform::Singleton<CommandLine> g_commandLine;

const QColor kDoneColour(0x00, 0x00, 0xFF);      // blue
const QColor kPendingColour(0x00, 0x00, 0x00);   // black
const QColor kBlinkColour(0xFF, 0xFF, 0x00);     // yellow
// Used as an ordinary opaque fill for the window's background, whatever the name suggests.
const QColor kTransparentColour(0xC0, 0xC0, 0xC0);  // silver

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // The accessible name drops the blanks that the visible text uses as indentation, as in the
    // text of step2_.
    label->setAccessibleName(text.trimmed());
    return label;
}

// The leading decimal number of a status-file line (after blanks) is 1.
bool LineIsSet(const QByteArray &line)
{
    // Only the number at the front counts: " 1", "+1", "01" and "1 x" are set, while "10", "-1"
    // and an empty line are not.
    int at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-'))
        negative = line[at++] == '-';
    long long value = 0;
    bool digits = false;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        digits = true;
        // Capping at 1000 keeps a long row of digits from overflowing. A capped value cannot fall
        // back to 1, since the next digit gives at least 10000 and is capped again.
        value = std::min<long long>(value * 10 + (line[at] - '0'), 1000);
    }
    return digits && !negative && value == 1;
}

} // namespace

// Step ----------------------------------------------------------------------------------------

Step *Step::ChildAt(int index) const
{
    // An index outside the children gives nullptr, so a caller must either stay below ChildCount()
    // or test the result.
    if (index < 0 || index >= ChildCount())
        return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

void Step::Paint(const QColor &colour) const
{
    // The list can outlive the window that made the labels. The QPointer turns null when its label
    // is destroyed, so a leftover step paints nothing instead of touching freed memory.
    if (!label_)
        return;
    // Only the text colour is replaced in a copy of the label's own palette, which leaves its
    // other colours as they were.
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, colour);
    label_->setPalette(palette);
}

// CommandLine ---------------------------------------------------------------------------------

CommandLine *CommandLine::Instance()
{
    // The lambda sits inside a member function because the constructor is private and
    // std::make_unique or outside code could not call it.
    return g_commandLine.Get([] { return new CommandLine; });
}

void CommandLine::Release()
{
    g_commandLine.Destroy();
}

Step *CommandLine::At(int group) const
{
    // SetStepState() relies on this nullptr to turn a group number outside the list into a call
    // without effect.
    if (group < 0 || group >= Count())
        return nullptr;
    return steps_[static_cast<size_t>(group)].get();
}

void CommandLine::SetStepState(int g, int s, uint8_t state)
{
    Step *group = At(g);
    // Both indexes are checked before anything is changed, so a bad sub-step number does not leave
    // the group half updated.
    if (!group || s < -1 || s >= group->ChildCount())
        return;
    // The group takes the state even when a sub-step is named. SetStepState(1, 0, InProgress)
    // therefore makes both the group's own label and its first sub-step blink.
    group->SetState(state);
    if (state == Step::Done) {
        if (s == -1) {
            group->Paint(kDoneColour);
            for (int i = 0; i < group->ChildCount(); ++i) {
                group->ChildAt(i)->Paint(kDoneColour);
                group->ChildAt(i)->SetState(Step::Done);
            }
        } else {
            group->ChildAt(s)->Paint(kDoneColour);
        }
    } else if (state == Step::Pending) {
        // Pending sweeps the whole group even when s names one sub-step, so going back to pending
        // also clears the siblings that were done.
        group->Paint(kPendingColour);
        for (int i = 0; i < group->ChildCount(); ++i) {
            group->ChildAt(i)->Paint(kPendingColour);
            group->ChildAt(i)->SetState(Step::Pending);
        }
    }
    // For a single sub-step this is where its state is stored; the Done branch above has only
    // painted it. Without it BlinkSteps() would go on repainting a finished sub-step that was in
    // progress.
    if (s != -1)
        group->ChildAt(s)->SetState(state);
}

// TBack ---------------------------------------------------------------------------------------

TBack::TBack(QWidget *mainWindow) : QDialog(mainWindow, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("Back"));
    setWindowTitle(QStringLiteral("Display Background"));
    setAccessibleName(windowTitle());
    setWindowOpacity(200.0 / 255.0);

    QPixmap picture(615, 161);
    {
        // The inner block ends the painter before the pixmap is handed to the label, as a pixmap
        // should not be shared while a painter is still active on it.
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 0, picture.height());
        gradient.setColorAt(0, QColor(0xE8, 0xF4, 0xF8));
        gradient.setColorAt(1, QColor(0x60, 0x90, 0xA8));
        painter.fillRect(picture.rect(), gradient);
    }
    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setAccessibleName(windowTitle());
    image->setPixmap(picture);
    // The label covers the whole dialog, so it needs the menu policy itself; TfmUpgrade later adds
    // the Hide action to it as well as to the dialog.
    image->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(image);
    // With zero margins and a size fixed to the picture, 615 by 161, no bare dialog area shows
    // around it.
    setFixedSize(picture.size());
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool TBack::event(QEvent *event)
{
    // The base class handles the event first, so the activation is complete before the stacking
    // order changes. upgrade_ is null until TfmUpgrade's constructor sets it, hence the test.
    const bool handled = QDialog::event(event);
    // Coming to the front brings the upgrade window along, in front of it.
    if (event->type() == QEvent::WindowActivate && upgrade_ && upgrade_->isVisible())
        upgrade_->raise();
    return handled;
}

// TfmUpgrade ----------------------------------------------------------------------------------

TfmUpgrade::TfmUpgrade(QWidget *mainWindow, UpgradeWindowMenu *menu, std::unique_ptr<platform::TickSource> tick)
    : QDialog(mainWindow, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      mainWindow_(mainWindow), menu_(menu), timer1_(std::move(tick))
{
    // A caller may leave the tick out. The rest of the class uses timer1_ without a null test, so
    // it has to be filled here.
    if (!timer1_)
        timer1_ = std::make_unique<platform::TimerTick>();
    setObjectName(QStringLiteral("fmUpgrade"));
    setWindowTitle(QStringLiteral("Upgrade"));
    setAccessibleName(windowTitle());
    setAutoFillBackground(true);
    // The qualified call is needed because the local variable hides the member function of the
    // same name.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kTransparentColour);
    setPalette(palette);

    // The caption bar: a gradient background with the title label on it.
    auto *gradientLabel1 = new QFrame(this);
    gradientLabel1->setObjectName(QStringLiteral("GradientLabel1"));
    gradientLabel1->setStyleSheet(QStringLiteral(
        "#GradientLabel1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #00FFFF, stop:1 #008080); }"));
    belStep2_ = MakeLabel(gradientLabel1, "belStep2", QStringLiteral("Upgrade Firmware Status"));
    QFont captionFont = belStep2_->font();
    captionFont.setBold(true);
    belStep2_->setFont(captionFont);
    auto *captionLayout = new QHBoxLayout(gradientLabel1);
    captionLayout->setContentsMargins(8, 4, 8, 4);
    captionLayout->addWidget(belStep2_);

    step2_ = MakeLabel(this, "step2", QStringLiteral("  Writing New Firmware into Device"));
    step2_1_ = MakeLabel(this, "Step2_1", QStringLiteral("Reading Back and Verify Firmware"));
    step2_2_ = MakeLabel(this, "Step2_2", QStringLiteral("Reboot Analyzer and Restart GUI"));

    verdict_ = MakeLabel(this, "lblVerdict", QString());
    verdict_->setWordWrap(true);
    QFont verdictFont = verdict_->font();
    verdictFont.setBold(true);
    verdict_->setFont(verdictFont);
    // The verdict starts hidden and takes no room in the layout until SetVerdict() gets a text.
    verdict_->hide();

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("Progress"));
    progress_->setAccessibleName(QStringLiteral("Progress"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);

    hideB_ = new QToolButton(this);
    hideB_->setObjectName(QStringLiteral("HideB"));
    hideB_->setText(QStringLiteral("Hide"));
    hideB_->setAccessibleName(QStringLiteral("Hide"));
    connect(hideB_, &QToolButton::clicked, this, [this] { platform::Guarded([this] { HideBClick(); }); });

    // The popup menu with its one item, on this window and on the background.
    hide1_ = new QAction(QStringLiteral("Hide"), this);
    hide1_->setObjectName(QStringLiteral("Hide1"));
    connect(hide1_, &QAction::triggered, this, [this] { platform::Guarded([this] { Hide1Click(); }); });
    addAction(hide1_);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *stepsLayout = new QVBoxLayout;
    stepsLayout->setContentsMargins(24, 6, 12, 6);
    stepsLayout->addWidget(step2_);
    stepsLayout->addWidget(step2_1_);
    stepsLayout->addWidget(step2_2_);
    stepsLayout->addWidget(verdict_);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(progress_, 1);
    bottom->addWidget(hideB_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(gradientLabel1);
    layout->addLayout(stepsLayout);
    auto *bottomMargins = new QHBoxLayout;
    bottomMargins->setContentsMargins(12, 0, 12, 0);
    bottomMargins->addLayout(bottom);
    layout->addLayout(bottomMargins);
    resize(400, 150);

    // The background is a child of the main window and not of this one, so the destructor has to
    // delete it. back_ is a QPointer and turns null if the main window destroys it first.
    back_ = new TBack(mainWindow);
    back_->upgrade_ = this;
    // The same action object serves this window, the background and its picture, so Hide does the
    // same thing from each of them.
    back_->addAction(hide1_);
    for (QLabel *image : back_->findChildren<QLabel *>())
        image->addAction(hide1_);

    // The labels must exist by now, since the steps point at them, and the groups must exist
    // before the SetStepState() calls below.
    BuildSteps();
    ReadStatusFile(platform::DataFile(QString::fromLatin1(UpgradeStatusFileName)));
    CommandLine *list = CommandLine::Instance();
    if (stages_[0])
        list->SetStepState(0, -1, Step::Done);
    // A written firmware implies that the earlier stage is over, so group 0 is marked done too,
    // even if its own flag is 0.
    if (stages_[1]) {
        list->SetStepState(0, -1, Step::Done);
        list->SetStepState(1, -1, Step::Done);
    }
    // The reset request comes last because it overrides the other two: flags 1, 1, 1 first paint
    // groups 0 and 1 blue and then turn everything black again. The flags are cleared in memory
    // only; the file is not written here.
    if (stages_[2]) {
        ResetAllGroups();
        stages_ = {};
    }
    running_ = true;
    SetCurrentUpgradeProgress(this);
}

TfmUpgrade::~TfmUpgrade()
{
    // Only this window's own registration is withdrawn; if another object has registered since, it
    // stays in place.
    if (CurrentUpgradeProgress() == this)
        SetCurrentUpgradeProgress(nullptr);
    // The tick is stopped before the background and the labels go away. The steps stay in the
    // list, but their label pointers become null.
    timer1_->Stop();
    delete back_;
}

void TfmUpgrade::BuildSteps()
{
    // The list belongs to the window's labels: a window built anew replaces the groups.
    CommandLine *list = CommandLine::Instance();
    // This destroys the old steps, so a Step pointer obtained earlier from At() must not be used
    // after it.
    list->DeleteSteps();
    auto group = [](QLabel *own, std::initializer_list<QLabel *> children) {
        auto *step = new Step(own);
        for (QLabel *child : children)
            step->AddChild(new Step(child));
        return step;
    };
    // The three groups share the same labels, so what a label shows is whatever was painted last
    // through any group. The third group has four sub-steps in another order, with step2_2_ twice:
    // its sub-steps 2 and 3 both paint that label.
    list->AddStep(group(belStep2_, {step2_, step2_1_, step2_2_}));              // reading the configuration
    list->AddStep(group(belStep2_, {step2_, step2_1_, step2_2_}));              // writing the firmware
    list->AddStep(group(belStep2_, {step2_1_, step2_, step2_2_, step2_2_}));    // merging the configuration
}

void TfmUpgrade::BlinkSteps()
{
    // blinkOn_ starts false, so the first tick paints black and the second yellow; at 1000 ms a
    // tick, a full blink takes two seconds.
    const QColor colour = blinkOn_ ? kBlinkColour : kPendingColour;
    const CommandLine *list = CommandLine::Instance();
    for (int g = 0; g < list->Count(); ++g) {
        const Step *group = list->At(g);
        if (group->GetState() == Step::InProgress)
            group->Paint(colour);
        for (int i = 0; i < group->ChildCount(); ++i) {
            const Step *child = group->ChildAt(i);
            if (child->GetState() == Step::InProgress)
                child->Paint(colour);
        }
    }
    // The flag flips after the pass, so the labels painted in one tick share a colour and blink
    // together.
    blinkOn_ = !blinkOn_;
}

int TfmUpgrade::WriteStatusFile(const QString &path, QString *message)
{
    // One line is written per flag, in index order, and any non-zero value becomes 1: flags 1, 1,
    // 0 give "1\n1\n0\n".
    QByteArray text;
    for (const uint8_t stage : stages_)
        text += stage ? "1\n" : "0\n";
    return platform::SaveWhole(path, text, message) ? 0 : 1;
}

int TfmUpgrade::ReadStatusFile(const QString &path)
{
    QFile file(path);
    // On a first start this creates the file from the flags held now. Whether that write succeeds
    // is not reported; the result is 1 either way.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        WriteStatusFile(path);
        return 1;
    }
    constexpr int kLineLimit = 39;
    for (uint8_t &stage : stages_) {
        // A short file ends the read here and the remaining flags keep their old values. Starting
        // from zeros, a file holding only "1\n" leaves 1, 0, 0 and returns 3.
        if (file.atEnd())
            return 3;
        const QByteArray line = file.readLine(kLineLimit + 1);
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            return 3;
        stage = LineIsSet(line) ? 1 : 0;
        // The rest of an overlong line is skipped without holding it.
        if (!line.endsWith('\n')) {
            // Without this skip, the tail of an overlong line would be taken for the next flag.
            // For a last line without a newline getChar() fails at once and the loop ends.
            char c = 0;
            while (file.getChar(&c) && c != '\n') {
            }
        }
    }
    return 0;
}

void TfmUpgrade::ResetAllGroups()
{
    // SetStepState() ignores a missing group, so the fixed three is harmless on a shorter list.
    // The stage flags are left alone; both callers clear them separately.
    for (int g = 0; g < 3; ++g)
        CommandLine::Instance()->SetStepState(g, -1, Step::Pending);
}

void TfmUpgrade::CentreOnMainWindow(QWidget *window)
{
    QRect area;
    if (mainWindow_)
        area = mainWindow_->frameGeometry();
    else if (const QScreen *screen = window->screen())
        area = screen->availableGeometry();
    // The frame's rectangle is used because move() places the top left corner of the frame, not of
    // the client area.
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

void TfmUpgrade::ShowWithBackground()
{
    // The background is shown first and this window is raised last. Both are stay-on-top windows,
    // so their order depends on that.
    CentreOnMainWindow(back_);
    back_->show();
    CentreOnMainWindow(this);
    show();
    raise();
}

void TfmUpgrade::HideWithBackground()
{
    hide();
    if (back_)
        back_->hide();
}

void TfmUpgrade::SetVerdict(const QString &text)
{
    verdict_->setText(text);
    verdict_->setAccessibleName(text);
    // Visibility is settled before the size hint is taken, because a hidden label adds nothing to
    // it. The window then grows for a long verdict and shrinks back to no less than 400 by 150.
    verdict_->setVisible(!text.isEmpty());
    const QSize hint = sizeHint();
    resize(std::max(400, hint.width()), std::max(150, hint.height()));
    if (isVisible())
        CentreOnMainWindow(this);
}

QString TfmUpgrade::Verdict() const
{
    return verdict_->text();
}

void TfmUpgrade::HideBClick()
{
    // running_ is true while no upgrade procedure runs, so the question to delete the record is
    // asked only when idle. During an upgrade the button just hides the window.
    if (running_) {
        const int answer = platform::Dialogs().MessageDlg(
            QStringLiteral("Delete historical record and do not display this message automaticlly again?"),
            platform::MsgDlgType::Warning, platform::mbYesNo);
        if (answer == platform::mrYes) {
            QFile::remove(platform::DataFile(QString::fromLatin1(UpgradeStatusFileName)));
            QFile::remove(platform::DataFile(QString::fromLatin1(OldConfigFileName)));
            // Steps and flags are reset along with the files, so that a later WriteStatusFile()
            // does not bring the deleted record back.
            ResetAllGroups();
            stages_ = {};
        }
    }
    Hide1Click();
}

void TfmUpgrade::Hide1Click()
{
    // The menu entry is unchecked here so that it agrees with the window, whichever Hide was used.
    // A window built without a menu skips this.
    if (menu_)
        menu_->SetUpgradeWindowChecked(false);
    HideWithBackground();
}

void TfmUpgrade::SetProgressRange(int maximum)
{
    // The maximum is kept at 1 or more because a QProgressBar with the range 0 to 0 turns into a
    // busy indicator.
    progress_->setRange(0, std::max(maximum, 1));
    progress_->setValue(0);
}

void TfmUpgrade::AdvanceProgress()
{
    // Extra calls stay at the maximum: with a range of 3, a fourth call leaves the bar at 3.
    progress_->setValue(std::min(progress_->value() + 1, progress_->maximum()));
}

void TfmUpgrade::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The tick runs only between showEvent() and hideEvent(). States set while the window is
    // hidden are kept and begin to blink once it is shown.
    timer1_->Start(kBlinkIntervalMs, [this] { platform::Guarded([this] { BlinkSteps(); }); });
}

void TfmUpgrade::hideEvent(QHideEvent *event)
{
    timer1_->Stop();
    QDialog::hideEvent(event);
}

bool TfmUpgrade::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // Coming to the front keeps the background right behind this window.
    if (event->type() == QEvent::WindowActivate && back_ && back_->isVisible()) {
        // Raising the background first and this window second puts the picture above other windows
        // but still behind this one.
        back_->raise();
        raise();
    }
    return handled;
}
