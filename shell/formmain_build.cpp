// The main window's controls: its actions, tool bars with the mode and stream displays,
// menu, and the tab control with one tab sheet per page frame.
#include "shell/formmain.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

#include "platform/named.h"
#include "shell/formmain_parts.h"
#include "shell/framereg.h"
#include "shell/multirowtabs.h"
#include "shell/securitychk.h"

using namespace formmainparts;

namespace {

// Keeps a widget as high as another one, which its layout sizes.
class SameHeight : public QObject {
public:
    // The follower is made parent of the filter, so the filter lives as long as the widget it
    // resizes and callers need not keep a pointer to it.
    SameHeight(QWidget *leader, QWidget *follower) : QObject(follower), follower_(follower)
    {
        leader->installEventFilter(this);
    }
    // The event already carries the leader's new size. Only the follower's height is fixed to it,
    // so a width fixed earlier stays as it was.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            follower_->setFixedHeight(static_cast<QResizeEvent *>(event)->size().height());
        // Returning false lets the leader handle its own resize; true would swallow the event
        // before the leader saw it.
        return false;
    }

private:
    QWidget *follower_;
};

} // namespace

// Creates an action and files it in actions_ under its object name, the key by which the tool
// bars, the menu and Enable find it later. The hint follows the "short|long" form: "Logon|Connect
// to Unit" gives the caption "Logon" and the status tip "Connect to Unit". Names must be unique,
// since a second action with the same name would take over the map entry while the first stayed
// alive as a child of the window.
QAction *TFormMain::AddAction(const char *name, const QString &hint, bool enabled)
{
    const QString shortHint = hint.section(QLatin1Char('|'), 0, 0);
    // Everything after the first bar is the long hint. A hint without a bar, such as "Poll Page
    // Once", serves as both caption and status tip.
    const QString longHint = hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : shortHint;
    auto *action = new QAction(shortHint, this);
    action->setObjectName(QString::fromLatin1(name));
    // The caption's mnemonic works in the menu; its tool tip shows the words alone.
    action->setToolTip(platform::WithoutMnemonics(shortHint));
    action->setStatusTip(longHint);
    action->setEnabled(enabled);
    actions_[action->objectName()] = action;
    return action;
}

// Gives null for a name that was not added. Enable and MarkUnavailable check for that, but many
// callers use the result directly, so a renamed action must be renamed in each lookup as well; the
// compiler cannot find a mismatched string.
QAction *TFormMain::Action(const QString &objectName) const
{
    const auto found = actions_.find(objectName);
    return found == actions_.end() ? nullptr : found->second;
}

// Switches an action off for good: the entry in unavailable_ makes later Enable calls keep it
// disabled. Call it after BuildActions, because AddAction sets the enabled state without looking
// at unavailable_. The reason is appended to the tool tip, so a second call for the same name
// would add a second one.
void TFormMain::MarkUnavailable(const QString &name, const QString &reason)
{
    unavailable_[name] = reason;
    if (QAction *action = Action(name)) {
        action->setEnabled(false);
        action->setToolTip(action->toolTip() + QStringLiteral(" (") + reason + QLatin1Char(')'));
        action->setStatusTip(reason);
    }
}

// Disabling works in each case, while enabling is granted only to names without an entry in
// unavailable_. Code that calls setEnabled on the action itself bypasses this rule.
void TFormMain::Enable(const QString &name, bool enabled)
{
    if (QAction *action = Action(name))
        action->setEnabled(enabled && !unavailable_.count(name));
}

// Must run before BuildToolBars and BuildMenu, which fetch the actions by name. The enabled flags
// describe the window while off line: logon, communication settings, upgrade, open and exit are
// usable, and what needs the analyzer or a loaded configuration starts disabled until Enable is
// called for it.
void TFormMain::BuildActions()
{
    QStyle *s = style();
    auto icon = [s](QStyle::StandardPixmap pixmap) { return s->standardIcon(pixmap); };
    AddAction("tbtnLogon", QStringLiteral("Logon|Connect to Unit"))->setIcon(icon(QStyle::SP_DialogYesButton));
    AddAction("tbtnLogoff", QStringLiteral("Logoff|Disconnect from Unit"), false)->setIcon(icon(QStyle::SP_DialogNoButton));
    AddAction("tbtnComm", QStringLiteral("Communication Settings"))->setIcon(icon(QStyle::SP_DriveNetIcon));
    AddAction("tbtnWrite", QStringLiteral("Temporary Write To Analyzer"), false)->setIcon(icon(QStyle::SP_ArrowUp));
    AddAction("WriteConfig", QStringLiteral("Permanent Configuration Write  to Analyzer"), false)
        ->setIcon(icon(QStyle::SP_DriveHDIcon));
    AddAction("tbtnPoll", QStringLiteral("Poll Page Once"), false)->setIcon(icon(QStyle::SP_BrowserReload));
    AddAction("tbtnSync", QStringLiteral("Synchronize Time"), false)->setIcon(icon(QStyle::SP_FileDialogDetailedView));
    AddAction("tbtnAcknowledge", QStringLiteral("Acknowledge All Latches"), false)->setIcon(icon(QStyle::SP_DialogApplyButton));
    QAction *bypass = AddAction("tbtnBypass", QStringLiteral("Bypass Alarms"), false);
    bypass->setIcon(icon(QStyle::SP_MessageBoxWarning));
    // Qt flips the check mark before it emits triggered, so tbtnBypassClick reads isChecked() as
    // the state the user asks for and flips it back if the command fails.
    bypass->setCheckable(true);
    AddAction("tbtnTapeAdvance", QStringLiteral("Tape Advance"), false)->setIcon(icon(QStyle::SP_MediaSeekForward));
    AddAction("tbtnUpgrade", QStringLiteral("Upgrade Firmware"))->setIcon(icon(QStyle::SP_ComputerIcon));
    AddAction("tbtnOpen", QStringLiteral("Open|Opens an existing file"))->setIcon(icon(QStyle::SP_DialogOpenButton));
    AddAction("tbtnSave", QStringLiteral("Save|Save current configuration"), false)->setIcon(icon(QStyle::SP_DialogSaveButton));
    AddAction("tbtnSaveAs", QStringLiteral("Save As|Save configuration to a new file"), false)
        ->setIcon(icon(QStyle::SP_FileDialogNewFolder));
    AddAction("tbtnExit", QStringLiteral("Exit|Exit"))->setIcon(icon(QStyle::SP_DialogCloseButton));

    AddAction("Exit1", QStringLiteral("E&xit"));
    // These three are the View menu's ticks, not the tool bars themselves, whose object names
    // begin with "AdvToolBar". They are added with an empty hint and get their captions just
    // below.
    for (const char *bar : {"CommunicateBar", "OperationBar", "GeneralBar"})
        AddAction(bar, QString())->setCheckable(true);
    Action(QStringLiteral("CommunicateBar"))->setText(QStringLiteral("Communicate ToolBar"));
    Action(QStringLiteral("OperationBar"))->setText(QStringLiteral("Operation ToolBar"));
    Action(QStringLiteral("GeneralBar"))->setText(QStringLiteral("General ToolBar"));
    AddAction("UpgradeWindow", QStringLiteral("Upgrade Window"))->setCheckable(true);
    AddAction("mnuUpdateMode", QStringLiteral("Update Mode"))->setCheckable(true);
    AddAction("mnuChangePassword", QStringLiteral("Change Password"));
    AddAction("mnuReboot", QStringLiteral("Reboot"), false);
    AddAction("WiringBook", QStringLiteral("Wiring Book"));
    AddAction("Manual", QStringLiteral("Manual"));
    AddAction("About1", QStringLiteral("&About..."));
    for (auto &[name, action] : actions_)
        action->setText(action->text().isEmpty() ? action->toolTip() : action->text());

    // Connects an action to a member function, run through Guarded. The signal is triggered, not
    // toggled, so a setChecked call from code, as in ShowAnalyzerBypass, moves the check mark
    // without running the handler and sending a command.
    auto on = [this](const char *name, void (TFormMain::*handler)()) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on("tbtnLogon", &TFormMain::tbtnLogonClick);
    on("tbtnLogoff", &TFormMain::tbtnLogoffClick);
    on("tbtnComm", &TFormMain::tbtnCommClick);
    on("tbtnWrite", &TFormMain::tbtnWriteClick);
    on("WriteConfig", &TFormMain::SetDefaultConfigClick);
    on("tbtnPoll", &TFormMain::tbtnPollClick);
    on("tbtnSync", &TFormMain::tbtnSyncClick);
    on("tbtnAcknowledge", &TFormMain::tbtnAcknowledgeClick);
    on("tbtnBypass", &TFormMain::tbtnBypassClick);
    on("tbtnTapeAdvance", &TFormMain::tbtnTapeAdvanceClick);
    on("tbtnExit", &TFormMain::tbtnExitClick);
    on("tbtnOpen", &TFormMain::tbtnOpenClick);
    on("tbtnSave", &TFormMain::tbtnSaveClick);
    on("tbtnSaveAs", &TFormMain::tbtnSaveAsClick);
    on("Exit1", &TFormMain::tbtnExitClick);
    on("mnuUpdateMode", &TFormMain::mnuUpdateModeClick);
    on("mnuChangePassword", &TFormMain::mnuChangePasswordClick);
    on("mnuReboot", &TFormMain::mnuRebootClick);
    on("About1", &TFormMain::About1Click);
    on("tbtnUpgrade", &TFormMain::tbtnUpgradeClick);
    on("UpgradeWindow", &TFormMain::UpgradeWindowClick);
    // The file name is captured by value because the lambda outlives this call. The data folder is
    // asked for at each click, so nothing about the document is looked up while the window is
    // being built.
    auto document = [this](const char *name, const QString &file) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [file] {
            // A missing document is not reported.
            QDesktopServices::openUrl(QUrl::fromLocalFile(SecurityChk::Instance()->GetDataFolder() + QLatin1Char('/') + file));
        });
    };
    document("WiringBook", QStringLiteral("640_WIRING_BOOK.pdf"));
    document("Manual", QStringLiteral("640 Manual- Rev3 August 6, 2009.pdf"));
}

// Needs the actions from BuildActions. Buttons and menu items share the QAction objects, so
// enabling or ticking an action shows wherever it was added.
void TFormMain::BuildToolBars()
{
    // Builds one tool bar from action names, in the order listed. The bars are added to the top
    // area in the order of the calls, which gives their order on the dock.
    auto bar = [this](const char *name, const QString &caption, std::initializer_list<const char *> buttons) {
        auto *toolBar = new QToolBar(caption, this);
        toolBar->setObjectName(QString::fromLatin1(name));
        toolBar->setAccessibleName(caption);
        toolBar->setIconSize(QSize(24, 24));
        for (const char *button : buttons)
            toolBar->addAction(Action(QString::fromLatin1(button)));
        addToolBar(Qt::TopToolBarArea, toolBar);
        return toolBar;
    };
    AdvToolBarComm = bar("AdvToolBarComm", QStringLiteral("Communicate"), {"tbtnLogon", "tbtnLogoff", "tbtnComm"});
    AdvToolBarOp = bar("AdvToolBarOp", QStringLiteral("Operation"),
                       {"tbtnWrite", "WriteConfig", "tbtnPoll", "tbtnSync", "tbtnAcknowledge", "tbtnBypass",
                        "tbtnTapeAdvance", "tbtnUpgrade"});
    AdvToolBarGen = bar("AdvToolBarGen", QStringLiteral("General"), {"tbtnOpen", "tbtnSave", "tbtnSaveAs", "tbtnExit"});

    // The mode and stream displays: two yellow panels on the dock.
    auto *displays = new QToolBar(QStringLiteral("Mode"), this);
    displays->setObjectName(QStringLiteral("ModeBar"));
    displays->setMovable(false);
    auto panel = [displays](const char *name, const QString &text, const QString &accessible) {
        auto *label = new QLabel(text, displays);
        label->setObjectName(QString::fromLatin1(name));
        // Left without an accessible name, the display is read by its current text.
        label->setAccessibleDescription(accessible);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(120);
        label->setStyleSheet(QStringLiteral(
            "QLabel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff9b0, stop:1 #f0d000);"
            " border: 1px solid #8a7a00; font-weight: bold; padding: 4px 10px; color: #202020; }"));
        displays->addWidget(label);
        return label;
    };
    modeDisp_ = panel("ModeDisp", kOffLine, QStringLiteral("Access mode"));
    displays->addSeparator();
    streamDisp_ = panel("StreamDisp", QStringLiteral(" "), QStringLiteral("Stream count"));
    // The stream display keeps one size: the width of its widest text, and the height the
    // tool bar line gives the mode display next to it. Each poll sets the count once per page
    // that follows it (the communication pages in their own words, the others in theirs);
    // sized by its text, the display would have the tool bar and the window laid out again
    // each time.
    streamDisp_->ensurePolished();
    // The style sheet's bold font and padding count in the size hint only once the label is
    // polished, hence the call just before. The width starts from the minimum or the blank text's
    // hint, whichever is larger, and only grows: from 120, texts needing 95 and 140 pixels leave
    // it at 140.
    int widest = std::max(streamDisp_->minimumWidth(), streamDisp_->sizeHint().width());
    // Each text is put into the label itself, so its hint includes the padding and border. The
    // parameter is generic so that text lists of different types or lengths can be passed.
    const auto measure = [&](const auto &texts) {
        for (const char *text : texts) {
            streamDisp_->setText(QString::fromLatin1(text));
            widest = std::max(widest, streamDisp_->sizeHint().width());
        }
    };
    measure(pagehost::kStreamCountTexts);
    measure(pagehost::kOneOrTwoStreamsTexts);
    streamDisp_->setText(QStringLiteral(" "));
    // This height, taken from the blank text, is only a starting value; the filter created next
    // replaces it when the mode display is resized.
    streamDisp_->setFixedSize(widest, streamDisp_->sizeHint().height());
    new SameHeight(modeDisp_, streamDisp_);
    // Its style sheet paints all of it (a gradient in a border): filled first, it is opaque,
    // and the tool bar behind it is not painted with it.
    streamDisp_->setAutoFillBackground(true);
    addToolBar(Qt::TopToolBarArea, displays);

    // A tool bar closed by the user unticks its menu item.
    const std::pair<QToolBar *, const char *> toggles[] = {
        {AdvToolBarComm, "CommunicateBar"}, {AdvToolBarOp, "OperationBar"}, {AdvToolBarGen, "GeneralBar"}};
    // Ties each tick to its bar in both directions without a loop: a user's click emits triggered
    // and shows or hides the bar, while the setChecked made in answer to the bar's signal does not
    // emit triggered.
    for (const auto &[toolBar, item] : toggles) {
        QAction *menuItem = Action(QString::fromLatin1(item));
        menuItem->setChecked(true);
        connect(menuItem, &QAction::triggered, toolBar, [toolBar](bool ticked) { toolBar->setVisible(ticked); });
        // visibilityChanged also fires when the bar vanishes along with its window. isHidden() is
        // true only if the bar itself was hidden, so the tick survives minimising and goes only
        // when the bar is closed.
        connect(toolBar, &QToolBar::visibilityChanged, menuItem, [toolBar, menuItem](bool visible) {
            if (!visible && !toolBar->isHidden())
                return;  // minimised or the window hidden, not closed
            menuItem->setChecked(visible);
        });
    }
}

// Reuses the actions made by BuildActions, so an item disabled through Enable, such as mnuReboot,
// is greyed here without any menu code.
void TFormMain::BuildMenu()
{
    QMenuBar *bar = menuBar();
    QMenu *system = bar->addMenu(QStringLiteral("&System"));
    system->addAction(Action(QStringLiteral("Exit1")));
    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    for (const char *item : {"CommunicateBar", "OperationBar", "GeneralBar", "UpgradeWindow"})
        view->addAction(Action(QString::fromLatin1(item)));
    QMenu *others = bar->addMenu(QStringLiteral("Others"));
    others->addAction(Action(QStringLiteral("mnuUpdateMode")));
    others->addAction(Action(QStringLiteral("mnuChangePassword")));
    others->addSeparator();
    others->addAction(Action(QStringLiteral("mnuReboot")));
    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    for (const char *item : {"WiringBook", "Manual", "About1"})
        help->addAction(Action(QString::fromLatin1(item)));
}

// Works in two passes because frames are created in PageCreationOrder() but tabs must follow the
// order of Pages(). The frames get the main window as parent, and the sheets are added empty here.
void TFormMain::BuildPages()
{
    pageControl_ = new MultiRowTabWidget(this);
    pageControl_->setObjectName(QStringLiteral("PageControlMain"));
    pageControl_->setAccessibleName(QStringLiteral("Pages"));
    pageControl_->setTabPosition(QTabWidget::South);
    pageControl_->setDocumentMode(false);
    setCentralWidget(pageControl_);

    FrameRegistry *registry = FrameRegistry::Instance();
    for (int index : PageCreationOrder()) {
        const PageInfo &info = Pages()[static_cast<size_t>(index)];
        // Pages without a suffix leave the splash text as it is. The events page first sends an
        // empty step, then its own.
        if (info.splashSuffix) {
            if (index == page::Events)
                SplashStep(QString());
            SplashStep(kLoading + QString::fromLatin1(info.splashSuffix));
        }
        // A page without a factory gets no frame and is therefore skipped by the second loop.
        if (PageFactory factory = GetPageFactory(index))
            registry->SetFrame(index, factory(this));
    }
    // One tab sheet per page that has a frame, in page-index order.
    for (const PageInfo &info : Pages()) {
        // Skipping a page shifts the tabs after it, so a tab's position is not its page index.
        // With frames for pages 0 and 2 only, tabs 0 and 1 carry the pageIndex values 0 and 2.
        if (!registry->Frame(info.index))
            continue;
        auto *sheet = new QWidget(pageControl_);
        sheet->setObjectName(QString::fromLatin1(info.sheetName));
        // Only the accessible name is trimmed; the tab and the "caption" property keep the spaces
        // around the caption.
        sheet->setAccessibleName(QString::fromLatin1(info.caption).trimmed());
        sheet->setProperty("pageIndex", info.index);
        sheet->setProperty("Tag", info.tag);
        sheet->setProperty("caption", QString::fromLatin1(info.caption));
        pageControl_->addTab(sheet, QString::fromLatin1(info.caption));
        sheets_.push_back(sheet);
    }
}
