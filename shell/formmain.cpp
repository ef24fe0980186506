// The main window's life: building it and wiring its role objects, creating and freeing the
// process-wide objects, exit, close and restart, the window messages and the broadcasts to
// the controls. The other parts live apart: formmain_build.cpp (actions, tool bars, menu,
// tabs), formmain_statusline.cpp, formmain_actions.cpp (toolbar and menu handlers),
// formmain_access.cpp (logon, logoff, the access modes' menu items), formmain_pages.cpp
// (the page host) and formmain_commands.cpp (running commands and their callbacks).
#include "shell/formmain.h"

#include <QApplication>
#include <QFont>
#include <QTimer>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStatusTipEvent>
#include <exception>

#include "commands/activeobjectengine.h"
#include "commands/commandregistry.h"
#include "commands/logdb.h"
#include "commands/polling.h"
#include "commands/servicecommands.h"
#include "controls/Kcomponentcommon.h"
#include "controls/Kstatusbar.h"
#include "database/analogoutput.h"
#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "database/database.h"
#include "platform/dialogs.h"
#include "platform/help.h"
#include "platform/mainform.h"
#include "platform/named.h"
#include "platform/power.h"
#include "shell/formmain_parts.h"
#include "shell/framereg.h"
#include "shell/securitychk.h"
#include "shell/smallforms.h"

using namespace formmainparts;

bool RestartRequested = false;
TFormMain *FormMain = nullptr;

namespace {

const QString kCaption = QStringLiteral("Veltranix Analyzer Graphical User Interface  ( Brenholt, Inc. )");
const QString kHelpFile = QStringLiteral("C:\\640\\Help\\BRH530HLP.HLP");

} // namespace

TFormMain::TFormMain(Options options) : QMainWindow(nullptr), options_(std::move(options))
{
    FormMain = this;
    pagehost::SetHost(this);
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(kCaption);
    setAccessibleName(kCaption);
    // The pages are laid out for a small dialog font (8 points), so that every page shows
    // all its controls in the window at its opening size (below).
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    resize(1005, 740);
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (options_.splash)
        options_.splash->Label1->setText(kLoading);
    busy_ = new WindowBusyDisplay(this);
    if (!options_.clockTick)
        options_.clockTick = std::make_unique<platform::TimerTick>();
    if (!options_.startTick)
        options_.startTick = std::make_unique<platform::TimerTick>();

    BuildActions();
    BuildToolBars();
    BuildMenu();
    BuildStatusLine();
    BuildPages();
    access_ = std::make_unique<AccessModes>(
        options_.prompts ? std::move(options_.prompts) : std::make_unique<DialogAccessPrompts>(this),
        AccessModes::Controls{Action(QStringLiteral("mnuUpdateMode")), Action(QStringLiteral("mnuReboot")), modeDisp_});
    files_ = std::make_unique<ConfigFileHost>(
        *busy_, ConfigFileHost::WindowCalls{[this] { return SendToDatabaseResult() == 0; }, [this] { EnableSaveButtons(); },
                                            [this] { tbtnLogoffClick(); }, [this](const QString &text) { StatusMessage(text); }});
    FirmwareUpgradeHost::Window upgradeWindow;
    upgradeWindow.mainWindow = this;
    upgradeWindow.comm = this;
    upgradeWindow.windowItem = Action(QStringLiteral("UpgradeWindow"));
    upgradeWindow.modeDisplay = modeDisp_;
    upgradeWindow.enableUpgradeButton = [this](bool enabled) { Enable(QStringLiteral("tbtnUpgrade"), enabled); };
    upgradeWindow.logoff = [this] { tbtnLogoffClick(); };
    upgradeWindow.restart = [this] { Restart(); };
    upgradeWindow.postControls = [this] { return SendToDatabaseResult(); };
    upgradeWindow.statusMessage = [this](const QString &text) { StatusMessage(text); };
    upgrade_ = std::make_unique<FirmwareUpgradeHost>(std::move(upgradeWindow), *access_, *files_);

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

    // The program ends once its main window has closed. Qt quits on its own by posting a
    // quit event, but every event loop entered after that discards posted quit events: a
    // window closed while a link transaction still waits for its reply (Exit clicked during
    // a poll) would leave the program running without a window. A timer survives.
    // It quits only when the window is still closed once the call runs: a window shown again
    // meanwhile keeps the program, and a later wait for a reply is not ended by it.
    // A zero-time timer of the window's own does it, not a queued call: a call still queued
    // when the window goes is an event nobody frees, a timer goes with the window.
    auto *quitSoon = new QTimer(this);
    quitSoon->setSingleShot(true);
    quitSoon->setInterval(0);
    connect(quitSoon, &QTimer::timeout, this, [this] {
        if (!isVisible())
            QCoreApplication::quit();
    });
    connect(qApp, &QGuiApplication::lastWindowClosed, quitSoon, qOverload<>(&QTimer::start));
    // Keys and mouse buttons in this window are the user's next action, which ends the
    // outcome of the last one in the status line.
    qApp->installEventFilter(this);

    // The system about to suspend reaches the window as the power broadcast message.
    suspendWatch_ = new platform::SuspendWatch({}, this);
    connect(suspendWatch_, &platform::SuspendWatch::AboutToSuspend, this,
            [this] { platform::Perform(this, WM_POWERBROADCAST, PBT_APMSUSPEND, 0); });

    // The program starts off line; the buttons follow the link state from here on.
    LinkState::Release();
    LinkState::Instance().SetListener([this](LinkStatus before, LinkStatus now) {
        Guarded([&] { LinkChanged(before, now); });
    });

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
    // The archive page's CSV exports ask for their columns in the chooser form.
    LogDBMgr::Instance()->SetCsvColumnChooser(fmCSVConfig());
    files_->Attach(*DataBase::Instance());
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
    engine.SetBusyDisplay(busy_);

    platform::Help().SetHelpFile(kHelpFile);
    AnalogOutputCollection::Instance()->Fill();
    // The upgrade window reads "UpgradeStatus.dat": an interrupted upgrade shows again at
    // the start-up timer's eleventh tick.
    upgrade_->CreateUpgradeWindow();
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
    upgrade_->DeleteUpgradeWindow();
    CommandLine::Release();
    files_->Detach();
    MyActiveObjectEngine::Shutdown();
    AnalogOutputCollection::Release();
    if (coreCreated_) {
        DataBase::Shutdown();
        Communications::Release();
        CommDBPointFacade::Release();
    }
    StateMgr::Instance()->SetWindow(nullptr);
    StateMgr::Release();
    LinkState::Release();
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
    upgrade_->ShowInterrupted();
    options_.startTick->Stop();
}

// ---- Exit, close and restart ----

bool TFormMain::ConfirmLogoff()
{
    return platform::Dialogs().MessageDlg(QStringLiteral("Logging on status.") + QStringLiteral("\n\nContinue logging off and exit?"),
                                          platform::MsgDlgType::Confirmation, platform::mbYesNo) == platform::mrYes;
}

void TFormMain::CancelLinkForExit()
{
    // Every transaction still waiting ends at once with the user-cancel code, and every
    // later one too. A download in progress then ends as its Cancel button ends it, quietly,
    // keeping what came; the flag is set first, so the download leaves it set.
    Communications::Instance()->SetUserCancel(true);
    busy_->CancelPressed();
}

void TFormMain::tbtnExitClick()
{
    if (FrameRegistry::Instance()->ActivePageIndex() == page::Analysis)
        StopPolling(false);
    if (!RestartRequested && Connected() && !ConfirmLogoff())
        return;
    leaving_ = true;
    EndDirectControl();
    Action(QStringLiteral("tbtnLogoff"))->setEnabled(false);
    PollingHalted = true;
    if (coreCreated_)
        CancelLinkForExit();
    close();
}

bool TFormMain::FormCloseQuery()
{
    if (FrameRegistry::Instance()->ActivePageIndex() == page::Analysis)
        StopPolling(false);
    if (!leaving_ && Connected() && !ConfirmLogoff())
        return false;
    EndDirectControl();
    if (coreCreated_) {
        CancelLinkForExit();
        UnregisterControls();
    }
    return true;
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    Guarded([&] { canClose = FormCloseQuery(); });
    leaving_ = false;
    if (canClose) {
        busy_->HideWait();
        event->accept();
    } else {
        event->ignore();
    }
}

void TFormMain::Restart()
{
    busy_->HideWait();
    upgrade_->HideUpgradeWindow();
    RestartRequested = true;
    close();
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this)
        UserActs();
    return QMainWindow::eventFilter(watched, event);
}

bool TFormMain::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip && statusLine_) {
        // A control's reason for refusing the user's entry keeps panel 0 until the user acts
        // on it: a hint, or the mouse leaving a button, does not take its place. A hint shows
        // its words without the mnemonic marks of the caption it may come from.
        if (!ControlErrorShowing(this))
            statusLine_->SetPanelText(HintPanel, platform::WithoutMnemonics(static_cast<QStatusTipEvent *>(event)->tip()));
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

int32_t TFormMain::SendToDatabaseResult(QWidget *scope)
{
    if (!scope)
        scope = this;
    for (uint32_t msg : {platform::KM_EDIT, platform::KM_BEFOREPOST, platform::KM_PUT}) {
        platform::TMessage message;
        message.Msg = msg;
        message.LParam = reinterpret_cast<intptr_t>(this);
        if (doMyBroadcast_)
            doMyBroadcast_(scope, &message, false, 1);
        else
            platform::Broadcast(scope, message);
        if (message.Result != 0)
            return message.Result;
    }
    return 0;
}
