#include "shell/formmain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <exception>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/commandregistry.h"
#include "commands/logdb.h"
#include "commands/pointcommands.h"
#include "commands/polling.h"
#include "commands/servicecommands.h"
#include "controls/Kstatusbar.h"
#include "database/analogoutput.h"
#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "database/database.h"
#include "pages/status/utimesyncdlg.h"
#include "platform/dialogs.h"
#include "platform/help.h"
#include "platform/mainform.h"
#include "platform/timetoken.h"
#include "shell/framereg.h"
#include "shell/securitychk.h"
#include "shell/smallforms.h"
#include "shell/wait.h"

bool RestartRequested = false;
TFormMain *FormMain = nullptr;

namespace {

const QString kCaption = QStringLiteral("Veltranix Analyzer Graphical User Interface  ( Brenholt, Inc. )");
const QString kLoading = QStringLiteral("Loading Veltranix Desktop...");
const QString kOffLine = QStringLiteral("OFF LINE");
const QString kHelpFile = QStringLiteral("C:\\640\\Help\\BRH530HLP.HLP");
const char *kConfigFileType = "Veltranix DataBase Config v1.00a";

// Status-line panels: widths and what they hold.
enum Panel { HintPanel = 0, SpecialLinePanel, ProgressPanel, ClockPanel, RxPanel, TxPanel, LastPanel };
constexpr int kPanelWidths[] = {509, 150, 100, 175, 21, 21, 21};

const QString kMaintenanceWarning = QStringLiteral(
    "Changing parameters in Maintenance Page may affect operation of the unit.\n"
    "It is recommended that any change in this page be done by authorised personal only.");

// Link icons by index: off line, idle, sending or receiving (the active side), no
// response, and a spare.
QPixmap LinkLamp(int index)
{
    static const QColor colours[] = {QColor(0x90, 0x90, 0x90), QColor(0x1b, 0x6e, 0x20), QColor(0x3c, 0xf0, 0x3c),
                                     QColor(0xe0, 0x20, 0x20), QColor(0xf0, 0xd0, 0x20)};
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.setBrush(colours[index >= 0 && index < 5 ? index : 0]);
    painter.drawEllipse(1, 1, 12, 12);
    return pixmap;
}

// Calls f with the frame of a page, when the page has one.
template <class F>
void OnPage(int pageIndex, F &&f)
{
    if (ShellPage *frame = FrameRegistry::Instance()->Page(pageIndex))
        f(*frame);
}

// Runs a handler at a Qt slot boundary: nothing thrown leaves it.
template <class F>
void Guarded(F &&handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        platform::Dialogs().MessageDlg(QString::fromLocal8Bit(error.what()), platform::MsgDlgType::Error, platform::mbOK);
    } catch (int code) {
        platform::Dialogs().MessageDlg(QStringLiteral("Error %1").arg(code), platform::MsgDlgType::Error, platform::mbOK);
    } catch (...) {
        platform::Dialogs().MessageDlg(QStringLiteral("Unexpected error"), platform::MsgDlgType::Error, platform::mbOK);
    }
}

int PageOf(StatePage statePage)
{
    switch (statePage) {
    case StatePage::Archive: return page::Archive;
    case StatePage::Global: return page::Global;
    case StatePage::Streams: return page::Streams;
    case StatePage::InputsDry: return page::InputsDry;
    case StatePage::InputsWet: return page::InputsWet;
    case StatePage::Outputs: return page::Outputs;
    case StatePage::Ports: return page::Ports;
    case StatePage::Modbus: return page::Modbus;
    case StatePage::Sequencer: return page::Sequencer;
    case StatePage::Factory: return page::Factory;
    case StatePage::Maintenance: return page::Maintenance;
    case StatePage::AnalogInput: return page::AnalogInput;
    case StatePage::Status: return page::Status;
    }
    return -1;
}

} // namespace

TFormMain::TFormMain(Options options) : QMainWindow(nullptr), options_(std::move(options))
{
    FormMain = this;
    pagehost::SetHost(this);
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(kCaption);
    setAccessibleName(kCaption);
    resize(1005, 740);
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (options_.splash)
        options_.splash->Label1->setText(kLoading);
    prompts_ = options_.prompts ? std::move(options_.prompts) : std::make_unique<DialogAccessPrompts>(this);
    if (!options_.clockTick)
        options_.clockTick = std::make_unique<platform::TimerTick>();
    if (!options_.startTick)
        options_.startTick = std::make_unique<platform::TimerTick>();

    BuildActions();
    BuildToolBars();
    BuildMenu();
    BuildStatusLine();
    BuildPages();

    // Registry of the frames by page index.
    FrameRegistry *registry = FrameRegistry::Instance();
    registry->SetPageControl(pageControl_);
    for (int index = 0; index < page::Count; ++index)
        registry->AttachFrame(index);
    shownPage_ = registry->ActivePageIndex();
    connect(pageControl_, &QTabWidget::currentChanged, this, [this](int tab) { Guarded([&] { OnCurrentTabChanged(tab); }); });

    Action(QStringLiteral("mnuUpdateMode"))->setChecked(true);
    Action(QStringLiteral("mnuUpdateMode"))->setEnabled(false);
    Action(QStringLiteral("mnuChangePassword"))->setEnabled(true);
    options_.clockTick->Start(1000, [this] { StatusBarTimerTimer(); });
    QApplication::restoreOverrideCursor();

    SecurityChk::Instance();  // fixes the data folder and the start folder
    StateMgr::Instance()->SetWindow(this);
    platform::SetMainForm(this);

    FormCreate();
}

TFormMain::~TFormMain()
{
    Guarded([this] { FormDestroy(); });
    if (FormMain == this)
        FormMain = nullptr;
    if (&pagehost::Host() == this)
        pagehost::SetHost(nullptr);
}

QAction *TFormMain::AddAction(const char *name, const QString &hint, bool enabled)
{
    const QString shortHint = hint.section(QLatin1Char('|'), 0, 0);
    const QString longHint = hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : shortHint;
    auto *action = new QAction(shortHint, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(shortHint);
    action->setStatusTip(longHint);
    action->setEnabled(enabled);
    actions_[action->objectName()] = action;
    return action;
}

QAction *TFormMain::Action(const QString &objectName) const
{
    const auto found = actions_.find(objectName);
    return found == actions_.end() ? nullptr : found->second;
}

void TFormMain::MarkUnavailable(const QString &name, const QString &reason)
{
    unavailable_[name] = reason;
    if (QAction *action = Action(name)) {
        action->setEnabled(false);
        action->setToolTip(action->toolTip() + QStringLiteral(" (") + reason + QLatin1Char(')'));
        action->setStatusTip(reason);
    }
}

void TFormMain::Enable(const QString &name, bool enabled)
{
    if (QAction *action = Action(name))
        action->setEnabled(enabled && !unavailable_.count(name));
}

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
    bypass->setCheckable(true);
    AddAction("tbtnTapeAdvance", QStringLiteral("Tape Advance"), false)->setIcon(icon(QStyle::SP_MediaSeekForward));
    AddAction("tbtnUpgrade", QStringLiteral("Upgrade Firmware"))->setIcon(icon(QStyle::SP_ComputerIcon));
    AddAction("tbtnOpen", QStringLiteral("Open|Opens an existing file"))->setIcon(icon(QStyle::SP_DialogOpenButton));
    AddAction("tbtnSave", QStringLiteral("Save|Save current configuration"), false)->setIcon(icon(QStyle::SP_DialogSaveButton));
    AddAction("tbtnSaveAs", QStringLiteral("Save As|Save configuration to a new file"), false)
        ->setIcon(icon(QStyle::SP_FileDialogNewFolder));
    AddAction("tbtnExit", QStringLiteral("Exit|Exit"))->setIcon(icon(QStyle::SP_DialogCloseButton));

    AddAction("Exit1", QStringLiteral("E&xit"));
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

    // Parts of the program that this build does not have yet.
    MarkUnavailable(QStringLiteral("tbtnUpgrade"), QStringLiteral("the firmware upgrade is not available in this build"));
    MarkUnavailable(QStringLiteral("UpgradeWindow"), QStringLiteral("the firmware upgrade is not available in this build"));
    MarkUnavailable(QStringLiteral("WriteConfig"), QStringLiteral("the permanent write is not available in this build"));

    auto on = [this](const char *name, void (TFormMain::*handler)()) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on("tbtnLogon", &TFormMain::tbtnLogonClick);
    on("tbtnLogoff", &TFormMain::tbtnLogoffClick);
    on("tbtnComm", &TFormMain::tbtnCommClick);
    on("tbtnWrite", &TFormMain::tbtnWriteClick);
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
    auto document = [this](const char *name, const QString &file) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [file] {
            // A missing document is not reported.
            QDesktopServices::openUrl(QUrl::fromLocalFile(SecurityChk::Instance()->GetDataFolder() + QLatin1Char('/') + file));
        });
    };
    document("WiringBook", QStringLiteral("640_WIRING_BOOK.pdf"));
    document("Manual", QStringLiteral("640 Manual- Rev3 August 6, 2009.pdf"));
}

void TFormMain::BuildToolBars()
{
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
        label->setAccessibleName(accessible);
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
    addToolBar(Qt::TopToolBarArea, displays);

    // A tool bar closed by the user unticks its menu item.
    const std::pair<QToolBar *, const char *> toggles[] = {
        {AdvToolBarComm, "CommunicateBar"}, {AdvToolBarOp, "OperationBar"}, {AdvToolBarGen, "GeneralBar"}};
    for (const auto &[toolBar, item] : toggles) {
        QAction *menuItem = Action(QString::fromLatin1(item));
        menuItem->setChecked(true);
        connect(menuItem, &QAction::triggered, toolBar, [toolBar](bool ticked) { toolBar->setVisible(ticked); });
        connect(toolBar, &QToolBar::visibilityChanged, menuItem, [toolBar, menuItem](bool visible) {
            if (!visible && !toolBar->isHidden())
                return;  // minimised or the window hidden, not closed
            menuItem->setChecked(visible);
        });
    }
}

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
    host(ProgressPanel, statusProgress_);
    SetText("StatusLineSpecialPanel", {});
    for (int panel : {RxPanel, TxPanel})
        if (auto *label = statusLine_->findChild<QLabel *>(QStringLiteral("Panel%1").arg(panel)))
            label->setAlignment(Qt::AlignCenter);
    SetIcons(-1, -1);
    SetIcons(0, 0);
    statusRepaints_ = 0;
    StatusBarTimerTimer();
}

void TFormMain::BuildPages()
{
    pageControl_ = new QTabWidget(this);
    pageControl_->setObjectName(QStringLiteral("PageControlMain"));
    pageControl_->setAccessibleName(QStringLiteral("Pages"));
    pageControl_->setTabPosition(QTabWidget::South);
    pageControl_->setDocumentMode(false);
    pageControl_->tabBar()->setExpanding(false);
    setCentralWidget(pageControl_);

    FrameRegistry *registry = FrameRegistry::Instance();
    for (int index : PageCreationOrder()) {
        const PageInfo &info = Pages()[static_cast<size_t>(index)];
        if (info.splashSuffix) {
            if (index == page::Events)
                SplashStep(QString());
            SplashStep(kLoading + QString::fromLatin1(info.splashSuffix));
        }
        if (PageFactory factory = GetPageFactory(index))
            registry->SetFrame(index, factory(this));
    }
    // One tab sheet per page that has a frame, in page-index order.
    for (const PageInfo &info : Pages()) {
        if (!registry->Frame(info.index))
            continue;
        auto *sheet = new QWidget(pageControl_);
        sheet->setObjectName(QString::fromLatin1(info.sheetName));
        sheet->setAccessibleName(QString::fromLatin1(info.caption).trimmed());
        sheet->setProperty("pageIndex", info.index);
        sheet->setProperty("Tag", info.tag);
        pageControl_->addTab(sheet, QString::fromLatin1(info.caption));
    }
}

// ---- Create and destroy ----

bool TFormMain::BindHalcrest()
{
    return halcrestLib_.Load(options_.halcrestFile,
                             {platform::Bind("_Initialize", initialize_), platform::Bind("_Cleanup", cleanup_),
                              platform::Bind("@EnableGroup", enableGroup_), platform::Bind("@DisableGroup", disableGroup_),
                              platform::Bind("@LocalStatusBarMsg", localStatusBarMsg_),
                              platform::Bind("@CharArr2AnsiString", charArr2AnsiString_),
                              platform::Bind("@DoMyBroadcast", doMyBroadcast_), platform::Bind("@FormatFlt", formatFlt_),
                              platform::Bind("@GetHelpContextTERVO", getHelpContext_),
                              platform::Bind("@TimestampTokenToDate", timestampTokenToDate_),
                              platform::Bind("@DateToTimestampToken", dateToTimestampToken_)});
}

void TFormMain::FormCreate()
{
    startTicks_ = 0;
    PollingHalted = false;
    SplashStep(kLoading + QStringLiteral("Load Modules"));
    if (!BindHalcrest()) {
        platform::Dialogs().ShowMessage(halcrestLib_.Error());
        platform::Dialogs().ShowMessage(QStringLiteral("Unable to load Halcrest.dll."));
        // Without the library the window opens with nothing to connect with.
        for (const char *name : {"tbtnLogon", "tbtnComm"})
            MarkUnavailable(QString::fromLatin1(name), QStringLiteral("the GUI-routines library did not load"));
        return;
    }
    SplashStep(kLoading + QStringLiteral("Initialize COMM. It may take a few seconds."));
    Communications::Instance();
    SplashStep(kLoading + QStringLiteral("Create RTDB"));
    DataBase::Instance();
    CommDBPointFacade::Instance();
    LogDBMgr::Instance();
    configFile_ = std::make_unique<ConfigFile>(*DataBase::Instance(), this);
    coreCreated_ = true;

    RegisterControls();
    if (options_.splash) {
        options_.splash->ProgressBar1->setValue(options_.splash->ProgressBar1->maximum());
        options_.splash->repaint();
    }

    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    if (options_.connection && options_.services)
        RegisterCommands(engine, *options_.connection, *options_.services);
    else if (options_.connection)
        RegisterCommands(engine, *options_.connection);
    else
        RegisterCommands(engine);
    engine.SetFrameComm(this);
    engine.SetBusyDisplay(this);

    platform::Help().SetHelpFile(kHelpFile);
    AnalogOutputCollection::Instance()->Fill();
    options_.startTick->Start(100, [this] { Timer1Timer(); });
}

void TFormMain::SplashStep(const QString &text)
{
    TfrmSplash *splash = options_.splash;
    if (!splash)
        return;
    splash->ProgressBar1->setValue(std::min(splash->ProgressBar1->value() + 1, splash->ProgressBar1->maximum()));
    if (!text.isEmpty())
        splash->Label1->setText(text);
    if (splash->isVisible())
        splash->repaint();
}

void TFormMain::FormDestroy()
{
    options_.clockTick->Stop();
    options_.startTick->Stop();
    // Controls that were never told to let go of the database are told now, before it goes.
    if (coreCreated_ && !unregistered_)
        UnregisterControls();
    FrameRegistry::Release();
    configFile_.reset();
    MyActiveObjectEngine::Shutdown();
    AnalogOutputCollection::Release();
    if (coreCreated_) {
        DataBase::Shutdown();
        Communications::Release();
        CommDBPointFacade::Release();
    }
    StateMgr::Instance()->SetWindow(nullptr);
    StateMgr::Release();
    platform::CleanupHelp();
    if (coreCreated_)
        LogDBMgr::Release();
    SecurityChk::Release();
    if (platform::MainForm() == this)
        platform::SetMainForm(nullptr);
}

void TFormMain::Timer1Timer()
{
    startTicks_ += 10;
    if (startTicks_ <= 100)
        return;
    // An interrupted firmware upgrade would reopen its window here; this build has no
    // upgrade window, so the timer only stops.
    options_.startTick->Stop();
}

// ---- Exit, close and restart ----

bool TFormMain::ConfirmLogoff()
{
    return platform::Dialogs().MessageDlg(QStringLiteral("Logging on status.") + QStringLiteral("\n\nContinue logging off and exit?"),
                                          platform::MsgDlgType::Confirmation, platform::mbYesNo) == platform::mrYes;
}

void TFormMain::tbtnExitClick()
{
    if (FrameRegistry::Instance()->ActivePageIndex() == page::Analysis)
        StopPolling(false);
    if (!RestartRequested && Action(QStringLiteral("tbtnLogoff"))->isEnabled() && !ConfirmLogoff())
        return;
    Action(QStringLiteral("tbtnLogoff"))->setEnabled(false);
    PollingHalted = true;
    if (coreCreated_)
        Communications::Instance()->SetUserCancel(true);
    close();
}

bool TFormMain::FormCloseQuery()
{
    if (FrameRegistry::Instance()->ActivePageIndex() == page::Analysis)
        StopPolling(false);
    if (Action(QStringLiteral("tbtnLogoff"))->isEnabled() && !ConfirmLogoff())
        return false;
    if (coreCreated_) {
        Communications::Instance()->SetUserCancel(true);
        UnregisterControls();
    }
    return true;
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    Guarded([&] { canClose = FormCloseQuery(); });
    if (canClose) {
        HideWait();
        event->accept();
    } else {
        event->ignore();
    }
}

void TFormMain::Restart()
{
    HideWait();
    RestartRequested = true;
    close();
}

bool TFormMain::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip && statusLine_) {
        statusLine_->SetPanelText(HintPanel, static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// ---- Window messages ----

void TFormMain::Dispatch(platform::TMessage &message)
{
    Guarded([&] {
        if (message.Msg == WM_POWERBROADCAST) {
            if (Connected() && message.WParam == PBT_APMSUSPEND)
                platform::Dialogs().MessageBox(
                    QStringLiteral("Veltranix found power suspended, click OK button to continue.\n If the communication has "
                                   "problem, please recycle the communication port."),
                    QStringLiteral("Attention"), platform::MB_OK);
        } else if (message.Msg == platform::KM_COMMSTATUS) {
            ShowCommState(static_cast<int>(message.WParam));
        } else if (message.Msg == platform::KM_COMMPROGRESS) {
            OnCommProgress(static_cast<int>(message.WParam));
        }
    });
}

void TFormMain::SetIcons(int rx, int tx)
{
    rxIcon_ = rx;
    txIcon_ = tx;
    ++statusRepaints_;
    if (!statusLine_)
        return;
    if (auto *label = statusLine_->findChild<QLabel *>(QStringLiteral("Panel%1").arg(RxPanel)))
        label->setPixmap(LinkLamp(rx));
    if (auto *label = statusLine_->findChild<QLabel *>(QStringLiteral("Panel%1").arg(TxPanel)))
        label->setPixmap(LinkLamp(tx));
    statusLine_->update();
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
    if (state <= 1)
        statusLine_->SetPanelText(HintPanel, QString());
    SetIcons(rx, tx);
}

void TFormMain::OnCommProgress(int step)
{
    if (statusProgress_->maximum() != progressMax_)
        statusProgress_->setMaximum(std::max(progressMax_, 0));
    if (step == 1 && progressMax_ > 0) {
        const int next = statusProgress_->value() + 1;
        statusProgress_->setValue(next > progressMax_ ? 0 : next);
    } else if (step == 0) {
        statusProgress_->setValue(0);
    }
    if (waitFollowsProgress_) {
        TWait *wait = Wait();
        const int next = wait->Progress->value() + 1;
        wait->Progress->setValue(next > wait->Progress->maximum() ? 0 : next);
        if (wait->isVisible())
            wait->repaint();
    }
}

void TFormMain::StatusBarTimerTimer()
{
    const QDateTime now = platform::CurrentClock().Now();
    statusLine_->SetPanelText(ClockPanel, QLocale::system().toString(now, QStringLiteral("MMMM d, yyyy h:mm:ss AP")));
    if (auto *label = statusLine_->findChild<QLabel *>(QStringLiteral("Panel%1").arg(ClockPanel)))
        label->setAlignment(Qt::AlignCenter);
}

// ---- Broadcasts ----

void TFormMain::BroadcastRegistration(uint32_t msg)
{
    platform::TMessage message;
    message.Msg = msg;
    IDatabaseGlue *glue = coreCreated_ ? static_cast<IDatabaseGlue *>(DataBase::Instance()) : nullptr;
    message.LParam = reinterpret_cast<intptr_t>(glue);
    try {
        if (doMyBroadcast_)
            doMyBroadcast_(this, &message, true, 1);
        else
            platform::Broadcast(this, message);
        if (message.Result != 0)
            platform::Dialogs().MessageDlg(QStringLiteral("Error registering to database"), platform::MsgDlgType::Error,
                                           platform::mbOK);
    } catch (const std::exception &error) {
        platform::Dialogs().MessageDlg(QStringLiteral("Error registering to database\n") + QString::fromLocal8Bit(error.what()),
                                       platform::MsgDlgType::Error, platform::mbOK);
    } catch (...) {
        platform::Dialogs().MessageDlg(QStringLiteral("Error registering to database\n"), platform::MsgDlgType::Error,
                                       platform::mbOK);
    }
}

void TFormMain::RegisterControls()
{
    unregistered_ = false;
    BroadcastRegistration(platform::KM_REGISTERDATABASE);
}

void TFormMain::UnregisterControls()
{
    unregistered_ = true;
    BroadcastRegistration(platform::KM_UNREGISTERDATABASE);
}

int32_t TFormMain::SendToDatabaseResult()
{
    for (uint32_t msg : {platform::KM_EDIT, platform::KM_BEFOREPOST, platform::KM_PUT}) {
        platform::TMessage message;
        message.Msg = msg;
        message.LParam = reinterpret_cast<intptr_t>(this);
        if (doMyBroadcast_)
            doMyBroadcast_(this, &message, false, 1);
        else
            platform::Broadcast(this, message);
        if (message.Result != 0)
            return message.Result;
    }
    return 0;
}

// ---- FrameComm ----

void TFormMain::SetFlag(std::string action, bool value)
{
    FrameRegistry *registry = FrameRegistry::Instance();
    if (action == "tbtnLogoff") {
        Action(QStringLiteral("tbtnLogoff"))->setEnabled(value);
    } else if (action == "SetLogOff") {
        StateMgr::Instance()->SetLogOff();
    } else if (action == "SetLogOn") {
        StateMgr::Instance()->SetLogOn();
    } else if (action == "tbtnLogon") {
        Action(QStringLiteral("tbtnLogon"))->setEnabled(value);
        if (value) {
            HideWait();
            ShowOffLine();
        }
    } else if (action == "SetDatabaseConfigFileTypeID") {
        if (coreCreated_)
            DataBase::Instance()->SetConfigFileTypeID(kConfigFileType);
    } else if (action == "tbtnExit") {
        Action(QStringLiteral("tbtnExit"))->setEnabled(value);
        Action(QStringLiteral("Exit1"))->setEnabled(value);
    } else if (action == "AuditFinish") {
        if (ShellPage *events = registry->Page(page::Events))
            events->RefreshFromDatabase();
    } else if (action == "UpdateLogView") {
        if (ShellPage *archive = registry->Page(page::Archive))
            archive->UpdateLogView();
    } else if (action == "ReadALog2") {
        if (ShellPage *archive = registry->Page(page::Archive); archive && archive->LoadArchiveXml())
            archive->UpdateLogView();
    } else if (action == "SaveLogFile") {
        if (ShellPage *archive = registry->Page(page::Archive))
            archive->SaveArchiveFile();
    } else if (action == "EnablePages") {
        pageControl_->setEnabled(true);
    } else if (action == "DisablePages") {
        pageControl_->setEnabled(false);
    }
}

void TFormMain::SetNumber(std::string action, int32_t value)
{
    if (action == "localPBarMax") {
        progressMax_ = value;
        statusProgress_->setValue(0);
    }
}

void TFormMain::SetText(std::string action, std::string text)
{
    if (action != "StatusLineSpecialPanel")
        return;
    QPalette colours = specialPanel_->palette();
    if (text.empty()) {
        statusProgress_->setValue(0);
        colours.setColor(QPalette::Window, palette().color(QPalette::Button));
    } else {
        colours.setColor(QPalette::Window, Qt::white);
    }
    specialPanel_->setPalette(colours);
    specialPanel_->setText(QString::fromStdString(text));
}

bool TFormMain::GetFlag(std::string action)
{
    if (action == "LoggingOn")
        return Action(QStringLiteral("tbtnLogon"))->isEnabled();
    if (action == "tbtnPollDown")
        return Action(QStringLiteral("tbtnPoll"))->isChecked();
    if (action == "tbtnBypass")
        return Action(QStringLiteral("tbtnBypass"))->isChecked();
    return false;
}

int32_t TFormMain::GetNumber(std::string action, void *value)
{
    if (action == "SendToDatabase")
        return SendToDatabaseResult();
    if (action == "DateToTimestampToken" && value && dateToTimestampToken_)
        return static_cast<int32_t>(dateToTimestampToken_(*static_cast<const double *>(value)));
    return -1;
}

platform::TDateTime TFormMain::GetDate(std::string action, int32_t value)
{
    if (action == "TimestampTokenToDate" && timestampTokenToDate_)
        return timestampTokenToDate_(static_cast<uint32_t>(value));
    return 0.0;
}

// ---- State manager window and busy display ----

void TFormMain::EnableButton(StateButton button, bool enabled)
{
    Enable(QString::fromLatin1(StateButtonName(button)), enabled);
}

void TFormMain::EnablePage(StatePage statePage, bool enabled)
{
    if (QWidget *sheet = FrameRegistry::Instance()->Sheet(PageOf(statePage)))
        sheet->setEnabled(enabled);
}

void TFormMain::SetArchiveLocked(bool locked)
{
    OnPage(page::Archive, [&](ShellPage &archive) { archive.SetLocked(locked); });
}

void TFormMain::SetStreamEditorsEnabled(bool enabled)
{
    OnPage(page::Streams, [&](ShellPage &streams) { streams.SetEditorsEnabled(enabled); });
}

void TFormMain::SetModbusLocked(bool locked)
{
    OnPage(page::Modbus, [&](ShellPage &modbus) { modbus.SetLocked(locked); });
}

void TFormMain::SetSequencerReadOnly(bool readOnly)
{
    OnPage(page::Sequencer, [&](ShellPage &sequencer) { sequencer.SetReadOnly(readOnly); });
}

void TFormMain::SetBusy()
{
    StateMgr::Instance()->SetBusy();
}

void TFormMain::SetIdle()
{
    StateMgr::Instance()->SetIdle();
}

void TFormMain::ShowWait()
{
    TWait *wait = Wait();
    wait->AniIcon1->setVisible(true);
    wait->Progress->setVisible(false);
    wait->show();
    wait->repaint();
}

void TFormMain::HideWait()
{
    Wait()->hide();
}

QProgressBar *TFormMain::WaitProgress() const
{
    return Wait()->Progress;
}

bool TFormMain::WaitVisible() const
{
    return Wait()->isVisible();
}

// ---- Commands ----

void TFormMain::Run(const char *command)
{
    if (MyActiveObjectEngine::Exists())
        MyActiveObjectEngine::Instance().RunCommand(command);
}

void TFormMain::StopPolling(bool pollingEnabled)
{
    if (!MyActiveObjectEngine::Exists())
        return;
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    if (auto *stop = dynamic_cast<StopPollCommand *>(engine.FindCommand(cmdname::StopPoll))) {
        stop->SetPollingEnabled(pollingEnabled);
        engine.RunCommand(cmdname::StopPoll);
    }
}

bool TFormMain::Connected() const
{
    return !Action(QStringLiteral("tbtnLogon"))->isEnabled();
}

void TFormMain::WriteSinglePoint(int16_t id, const QString &text)
{
    if (!MyActiveObjectEngine::Exists())
        return;
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    if (auto *write = dynamic_cast<WriteSinglePointCommand *>(engine.FindCommand(cmdname::WriteSinglePoint))) {
        const QByteArray value = text.toUtf8();
        write->SetPoint(id, value.constData());
        engine.RunCommand(cmdname::WriteSinglePoint);
    }
}

void TFormMain::tbtnCommClick()
{
    if (coreCreated_)
        Communications::Instance()->ShowCommSetup();
}

void TFormMain::tbtnWriteClick()
{
    if (MyActiveObjectEngine::Exists())
        MyActiveObjectEngine::Instance().RunCommand(cmdname::WriteMain, WriteMainCommand::ReadBack);
}

void TFormMain::tbtnPollClick()
{
    Run(cmdname::ExpressRead);
}

void TFormMain::tbtnSyncClick()
{
    DataBase::Instance()->MarkLoaded(SyncClockCommand::ClockId);
    TTimeSyncDlg dialog(this);
    if (dialog.exec() == QDialog::Rejected)
        return;
    if (auto *sync = dynamic_cast<SyncClockCommand *>(MyActiveObjectEngine::Instance().FindCommand(cmdname::SyncClock))) {
        sync->SetTimeToken(static_cast<int32_t>(dialog.Token));
        Run(cmdname::SyncClock);
    }
}

void TFormMain::SetStreamDisplay(const QString &text)
{
    streamDisp_->setText(text);
}

platform::TDateTime TFormMain::TimestampTokenToDate(uint32_t token)
{
    return timestampTokenToDate_ ? timestampTokenToDate_(token) : platform::TimeTokenToDateTime(token);
}

uint32_t TFormMain::DateToTimestampToken(platform::TDateTime value)
{
    return dateToTimestampToken_ ? dateToTimestampToken_(value) : platform::DateTimeToTimeToken(value);
}

void TFormMain::tbtnAcknowledgeClick()
{
    Run(cmdname::ResetLatches);
}

void TFormMain::tbtnBypassClick()
{
    Run(cmdname::SetBypass);
}

void TFormMain::tbtnTapeAdvanceClick()
{
    Run(cmdname::TapeAdvance);
}

void TFormMain::mnuRebootClick()
{
    StopPolling(false);
    platform::Dialogs().ShowMessage(QStringLiteral("The analyzer will reboot. The GUI will LOG OFF.\n") +
                                    QStringLiteral("When analyzer is ready, please LOG ON again."));
    Run(cmdname::Reboot);
    tbtnLogoffClick();
}

void TFormMain::About1Click()
{
    AboutForm()->exec();
}

// ---- Logon, logoff and access modes ----

void TFormMain::ReadOnlyMode()
{
    SecurityChk::Instance()->SetReadOnly(true);
    StateMgr::Instance()->SetReadOnlyMode();
    Action(QStringLiteral("mnuUpdateMode"))->setChecked(false);
    Action(QStringLiteral("mnuReboot"))->setEnabled(false);
    modeDisp_->setText(QStringLiteral("READ ONLY"));
    StateMgr::Instance()->SetBusy();
}

void TFormMain::UpdateMode()
{
    SecurityChk::Instance()->SetReadOnly(false);
    Action(QStringLiteral("mnuUpdateMode"))->setChecked(true);
    Action(QStringLiteral("mnuReboot"))->setEnabled(true);
    StateMgr::Instance()->SetUpdateMode();
    modeDisp_->setText(QStringLiteral("UPDATE"));
    StateMgr::Instance()->SetIdle();
}

bool TFormMain::PasswordAccepted(const QString &text)
{
    return StateMgr::Instance()->IsTableKnown() && SecurityChk::Instance()->CheckPassword(text);
}

void TFormMain::tbtnLogonClick()
{
    SetActivePage(page::Analysis);
    StopPolling(false);
    waitFollowsProgress_ = true;
    TAdvProgressBar *bar = Wait()->Progress;
    bar->setMaximum(coreCreated_ ? DataBase::Instance()->CountReadAllRequests() + 12 : 12);
    bar->SetSteps(1);
    ShowProgressWait();
    Action(QStringLiteral("tbtnLogon"))->setEnabled(false);
    Enable(QStringLiteral("tbtnUpgrade"), false);
    Enable(QStringLiteral("tbtnComm"), false);

    Run(cmdname::Logon);

    if (!Connected()) {
        Enable(QStringLiteral("tbtnUpgrade"), true);
        Enable(QStringLiteral("tbtnComm"), true);
        HideWait();
        return;
    }
    HideWait();
    if (prompts_->AskMode() == AccessPrompts::Mode::ReadOnly) {
        ReadOnlyMode();
    } else if (const auto password = prompts_->AskPassword(QStringLiteral("Update Mode Logon")); !password) {
        ReadOnlyMode();
    } else if (!password->isEmpty() && PasswordAccepted(*password)) {
        UpdateMode();
    } else {
        // An empty password is refused like a wrong one: a connected program always
        // ends in a mode of its own.
        platform::Dialogs().MessageDlg(QStringLiteral("Invalid password!\n Read Only Mode"), platform::MsgDlgType::Warning,
                                       platform::mbOK);
        ReadOnlyMode();
    }
    UpdateTabVisibility();
    Action(QStringLiteral("mnuUpdateMode"))->setEnabled(true);

    const int active = FrameRegistry::Instance()->ActivePageIndex();
    if (active == page::Analysis) {
        OnPage(page::Analysis, [&](ShellPage &analysis) { analysis.ActivatePage(); });
        StopPolling(true);
        Run(cmdname::PeriodicPoll);
        StateMgr::Instance()->SetBusy();
    } else if (active == page::Alarms || active == page::AnalogInput || active == page::Status) {
        StopPolling(true);
        Run(cmdname::PeriodicPoll);
    } else {
        for (const char *name : {"tbtnPoll", "tbtnSave", "tbtnSaveAs", "tbtnOpen"})
            Enable(QString::fromLatin1(name), true);
    }
    bar->SetSteps(10);
    bar->setMaximum(100);
}

void TFormMain::tbtnLogoffClick()
{
    if (FrameRegistry::Instance()->ActivePageIndex() == page::Analysis)
        StopPolling(false);
    Action(QStringLiteral("tbtnLogoff"))->setEnabled(false);
    Run(cmdname::Logoff);
    SecurityChk::Instance()->SetReadOnly(true);
    StateMgr::Instance()->SetReadOnlyMode();
    if (coreCreated_)
        DataBase::Instance()->GetWriteLogRecords().Clear();
    ShowOffLine();
}

// The displays and menu of a window with no analyzer behind it.
void TFormMain::ShowOffLine()
{
    modeDisp_->setText(kOffLine);
    streamDisp_->setText(QStringLiteral(" "));
    Action(QStringLiteral("mnuUpdateMode"))->setEnabled(false);
    Action(QStringLiteral("mnuUpdateMode"))->setChecked(false);
    Enable(QStringLiteral("tbtnComm"), true);
    Enable(QStringLiteral("tbtnUpgrade"), true);
    waitFollowsProgress_ = true;
}

void TFormMain::mnuUpdateModeClick()
{
    // The action has already inverted its tick.
    QAction *item = Action(QStringLiteral("mnuUpdateMode"));
    if (item->isChecked()) {
        const auto password = prompts_->AskPassword(QStringLiteral("Update Mode Logon"));
        if (!password)
            ReadOnlyMode();
        else if (password->isEmpty())
            item->setChecked(false);
        else if (PasswordAccepted(*password))
            UpdateMode();
        else
            ReadOnlyMode();
    } else {
        ReadOnlyMode();
    }
    UpdateTabVisibility();
    if (FrameRegistry::Instance()->ActivePageIndex() == page::Analysis)
        StateMgr::Instance()->SetBusy();
}

void TFormMain::mnuChangePasswordClick()
{
    const auto change = prompts_->AskNewPassword();
    if (!change)
        return;
    SecurityChk *check = SecurityChk::Instance();
    if (!check->CheckPassword(change->oldText)) {
        platform::Dialogs().MessageDlg(QStringLiteral("Old password is invalid. Please try again."),
                                       platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    if (!check->SetPassword(change->newText))
        platform::Dialogs().MessageDlg(QStringLiteral("The new password could not be stored; the old password stays."),
                                       platform::MsgDlgType::Error, platform::mbOK);
}

void TFormMain::UpdateTabVisibility()
{
    const int limit = Action(QStringLiteral("mnuUpdateMode"))->isChecked() ? 4 : 2;
    for (int tab = 0; tab < pageControl_->count(); ++tab)
        pageControl_->setTabVisible(tab, pageControl_->widget(tab)->property("Tag").toInt() < limit);
}

// ---- Page activation ----

void TFormMain::SetActivePage(int pageIndex)
{
    if (QWidget *sheet = FrameRegistry::Instance()->Sheet(pageIndex))
        pageControl_->setCurrentWidget(sheet);
}

void TFormMain::OnCurrentTabChanged(int tab)
{
    const int previous = shownPage_;
    shownPage_ = FrameRegistry::Instance()->PageAt(tab);
    if (previous == page::Maintenance && shownPage_ != page::Maintenance)
        TabSheetFCHide();
    if (shownPage_ >= 0)
        ShowPage(shownPage_);
}

void TFormMain::ApplyAccessMode()
{
    if (SecurityChk::Instance()->IsReadOnly())
        StateMgr::Instance()->SetReadOnlyMode();
    else
        StateMgr::Instance()->SetUpdateMode();
}

void TFormMain::ShowPage(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= page::Count)
        return;
    const PageInfo &info = Pages()[static_cast<size_t>(pageIndex)];
    ShellPage *frame = FrameRegistry::Instance()->Page(pageIndex);
    StateMgr *state = StateMgr::Instance();
    auto activate = [frame] {
        if (frame)
            frame->ActivatePage();
    };
    switch (info.show) {
    case PageShow::Analysis:
        activate();
        if (Connected()) {
            StopPolling(true);
            Run(cmdname::PeriodicPoll);
            state->SetBusy();
        }
        break;
    case PageShow::Live:
    case PageShow::AnalogInput:
        ApplyAccessMode();
        activate();
        if (Connected()) {
            Run(cmdname::ExpressRead);
            StopPolling(true);
            Run(cmdname::PeriodicPoll);
        }
        if (info.show == PageShow::Live)
            state->SetBusy();
        else
            state->DisableFileButtons();
        break;
    case PageShow::Archive:
        ApplyAccessMode();
        StopPolling(false);
        activate();
        if (Connected())
            Run(cmdname::ReadLogConfig);
        state->SetIdle();
        break;
    case PageShow::Events:
        ApplyAccessMode();
        StopPolling(false);
        state->SetIdle();
        break;
    case PageShow::Config:
    case PageShow::Maintenance:
        ApplyAccessMode();
        StopPolling(false);
        activate();
        if (Connected())
            Run(cmdname::ExpressRead);
        if (info.show == PageShow::Maintenance)
            platform::Dialogs().MessageDlg(kMaintenanceWarning, platform::MsgDlgType::Warning, platform::mbOK);
        break;
    case PageShow::Factory: {
        if (frame)
            frame->ShowContent(false);
        activate();
        ApplyAccessMode();
        StopPolling(false);
        const auto code = prompts_->AskPassword(QStringLiteral("Factory Mode Logon"));
        if (!code) {
            if (frame)
                frame->LockControls(false);
            break;
        }
        if (SecurityChk::Instance()->IsFactoryAccessCode(*code)) {
            if (frame)
                frame->LockControls(false);
            state->SetIdle();
            if (frame)
                frame->ShowContent(true);
        }
        if (Connected())
            Run(cmdname::ExpressRead);
        break;
    }
    }
}

void TFormMain::TabSheetFCHide()
{
    OnPage(page::Maintenance, [&](ShellPage &maintenance) { maintenance.ClearDirectControl(); });
    WriteSinglePoint(332, QStringLiteral("False"));
}

// ---- Configuration file ----

namespace {

// Passes every dialog on and counts the message boxes: a command reports its failures in
// one, so a run that showed none completed.
class CountingDialogs : public platform::DialogService {
public:
    explicit CountingDialogs(platform::DialogService &inner) : inner_(inner) {}
    int MessageDlg(const QString &text, platform::MsgDlgType type, platform::MsgDlgButtons buttons, int help) override
    {
        ++boxes;
        return inner_.MessageDlg(text, type, buttons, help);
    }
    void ShowMessage(const QString &text) override
    {
        ++boxes;
        inner_.ShowMessage(text);
    }
    int MessageBox(const QString &text, const QString &caption, unsigned flags) override
    {
        ++boxes;
        return inner_.MessageBox(text, caption, flags);
    }
    bool OpenDialog(platform::FileDialogSpec &spec) override { return inner_.OpenDialog(spec); }
    bool SaveDialog(platform::FileDialogSpec &spec) override { return inner_.SaveDialog(spec); }
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override
    {
        return inner_.InputQuery(caption, prompt, value);
    }
    int boxes = 0;

private:
    platform::DialogService &inner_;
};

} // namespace

std::size_t TFormMain::QueuedCommands()
{
    if (!MyActiveObjectEngine::Exists())
        return 0;
    const MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    return engine.QueueCount() + (engine.IsRunning() ? 1 : 0);
}

bool TFormMain::RunCommand(const std::string &name, const std::string &param)
{
    if (!MyActiveObjectEngine::Exists())
        return false;
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    // A run in progress would only queue the command, and its outcome would be unknown.
    if (!engine.FindCommand(name) || engine.IsRunning() || engine.QueueCount() > 0)
        return false;
    // The wrapper stands in for the process's dialog service while the command runs and
    // hands it back afterwards, whatever happens.
    std::unique_ptr<platform::DialogService> previous = platform::SetDialogs(nullptr);
    platform::QtDialogService qtDialogs;
    platform::DialogService &inner = previous ? *previous : static_cast<platform::DialogService &>(qtDialogs);
    auto counting = std::make_unique<CountingDialogs>(inner);
    CountingDialogs *counter = counting.get();
    platform::SetDialogs(std::move(counting));
    struct Restore {
        std::unique_ptr<platform::DialogService> &previous;
        ~Restore() { platform::SetDialogs(std::move(previous)); }
    } restore{previous};
    engine.RunCommand(name, param);
    return !engine.LastRunFailed() && counter->boxes == 0;
}

void TFormMain::StoreSequencer()
{
    OnPage(page::Sequencer, [&](ShellPage &sequencer) { sequencer.StoreSequencer(); });
}

void TFormMain::ActivateStreamsPage()
{
    OnPage(page::Streams, [&](ShellPage &streams) { streams.ActivatePage(); });
}

void TFormMain::RefillAnalogOutputFunctions()
{
    OnPage(page::Outputs, [&](ShellPage &outputs) { outputs.RefillAnalogOutputFunctions(); });
}

void TFormMain::EnableSaveButtons()
{
    Enable(QStringLiteral("tbtnSave"), true);
    Enable(QStringLiteral("tbtnSaveAs"), true);
}

void TFormMain::StatusMessage(const QString &text)
{
    QPalette colours = specialPanel_->palette();
    colours.setColor(QPalette::Window, palette().color(QPalette::Button));
    specialPanel_->setPalette(colours);
    specialPanel_->setText(text);
}

void TFormMain::ShowProgressWait()
{
    TWait *wait = Wait();
    wait->AniIcon1->setVisible(false);
    wait->Progress->setVisible(true);
    wait->Progress->setTextVisible(true);
    wait->Progress->setValue(0);
    wait->show();
    wait->repaint();
}

void TFormMain::tbtnOpenClick()
{
    if (configFile_)
        configFile_->tbtnOpenClick();
}

void TFormMain::tbtnSaveClick()
{
    if (configFile_)
        configFile_->tbtnSaveClick();
}

void TFormMain::tbtnSaveAsClick()
{
    if (configFile_)
        configFile_->tbtnSaveAsClick();
}
