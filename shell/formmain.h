#pragma once
// The main window: toolbars, menu, mode and stream displays, the tab control with the page
// frames, and the status line with its progress bar, special panel, clock and link icons.
// It creates the process-wide objects at start-up and deletes them at exit, implements
// the commands' callbacks (FrameComm), the state manager's window and the pages' host,
// logs on and off and brings each page up to date when its tab is shown. Its other roles
// are objects it owns and wires: the busy display (shell/busydisplay), the access modes
// (shell/accessmodes), the configuration file's host (shell/configfilehost) and the
// firmware upgrade's host (shell/upgradehost).
#include <QMainWindow>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "commands/command.h"
#include "commands/framecomm.h"
#include "commands/linkstate.h"
#include "commands/upgradeprocedure.h"
#include "halcrest/halcrest.h"
#include "platform/clock.h"
#include "platform/library.h"
#include "platform/messages.h"
#include "shell/accessdialogs.h"
#include "shell/accessmodes.h"
#include "shell/busydisplay.h"
#include "shell/configfilehost.h"
#include "shell/pagehost.h"
#include "shell/statemgr.h"
#include "shell/upgradehost.h"

class CommandServices;
class ConnectionServices;
class QAction;
class QLabel;
class QProgressBar;
class QTabWidget;
class QToolBar;
class TfrmChanges;
class TLinkLamp;
class TfrmSplash;
class TKStatusBar;
namespace platform {
class SuspendWatch;
}

// Set only by TFormMain::Restart; the program entry starts the program again when it is
// set after the message loop has ended.
extern bool RestartRequested;

// What the program takes by default and tests replace.
struct TFormMainOptions {
    ConnectionServices *connection = nullptr;             // null: the program's own link
    CommandServices *services = nullptr;                  // null: the program's own (with connection only)
    std::unique_ptr<platform::TickSource> clockTick;      // status-line clock, 1,000 ms
    std::unique_ptr<platform::TickSource> startTick;      // one-shot start-up timer, 100 ms
    std::unique_ptr<AccessPrompts> prompts;               // null: the real dialogs
    QString halcrestFile = QString::fromLatin1(halcrest::kLibraryFile);
    TfrmSplash *splash = nullptr;                         // stepped while it is set
};


class TFormMain : public QMainWindow,
                  public FrameComm,
                  public StateMgrWindow,
                  public PageHost,
                  public platform::MessageHandler {
    Q_OBJECT
public:
    static constexpr uint32_t WM_POWERBROADCAST = 0x218;
    static constexpr uint32_t PBT_APMSUSPEND = 4;

    using Options = TFormMainOptions;

    // The constructor builds the window and the page frames; the create handler runs at
    // its end and creates the process-wide objects.
    TFormMain() : TFormMain(Options{}) {}
    explicit TFormMain(Options options);
    ~TFormMain() override;

    // FrameComm (the time-token conversions are the PageHost's below)
    void SetStatusText(const std::string &text) override;
    void SetPagesEnabled(bool enabled) override;
    void SetProgressMax(int32_t steps) override;
    void StampConfigFileType() override;
    void EventLogRead() override;
    void UpdateLogView() override;
    void SaveLogFile() override;
    void ReadArchiveFile() override;
    bool BypassButtonDown() override;
    int32_t PostShownPage() override;

    // StateMgrWindow
    void EnableButton(StateButton button, bool enabled) override;
    void EnablePage(StatePage page, bool enabled) override;
    void SetArchiveLocked(bool locked) override;
    void SetStreamEditorsEnabled(bool enabled) override;
    void SetModbusLocked(bool locked) override;
    void SetSequencerReadOnly(bool readOnly) override;

    // The configuration file's host (the toolbar's files and the file work of commands).
    ConfigFileHost &ConfigFiles() const { return *files_; }
    // The toolbar's firmware upgrade and the "Upgrade Window" menu item.
    void tbtnUpgradeClick();
    void UpgradeWindowClick();
    // How the latest upgrade from the toolbar ended, and the upgrade window.
    const CommandResult &LastUpgrade() const;
    TfmUpgrade *UpgradeWindow() const;
    // The outcome of the user's last action in the status line, until the next action.
    void StatusMessage(const QString &text);

    // Window messages: power notice, link state and progress.
    void Dispatch(platform::TMessage &message) override;

    // Broadcasts to every control below the window.
    void RegisterControls();
    void UnregisterControls();
    // KM_EDIT, KM_BEFOREPOST, KM_PUT to every control below the window (below scope when
    // one is given); the first non-zero result ends it and is returned.
    int32_t SendToDatabaseResult(QWidget *scope = nullptr);

    void ShowCommState(int state);
    void OnCommProgress(int step);
    void StatusBarTimerTimer();
    void Timer1Timer();

    // Handlers of the toolbar buttons and menu items.
    void tbtnLogonClick();
    void tbtnLogoffClick();
    void tbtnExitClick();
    void mnuUpdateModeClick();
    void mnuChangePasswordClick();
    void tbtnCommClick();
    void tbtnWriteClick();
    // The permanent write (button "WriteConfig").
    void SetDefaultConfigClick();
    // "Confirm Changes", created on first use and reused.
    TfrmChanges *ChangesDialog();
    void tbtnPollClick();
    void tbtnSyncClick();
    void tbtnAcknowledgeClick();
    void tbtnBypassClick();
    // The bypass button down when the analyzer, as last read, is in bypass.
    void ShowAnalyzerBypass();
    void tbtnTapeAdvanceClick();
    void mnuRebootClick();
    void About1Click();
    // Ends the program and starts it anew once the message loop has ended.
    void Restart();
    void UpdateTabVisibility();
    void WriteSinglePoint(int16_t id, const QString &text);
    void tbtnOpenClick();
    void tbtnSaveClick();
    void tbtnSaveAsClick();

    // Makes a page the active one (its show handler runs when it was not active).
    void SetActivePage(int pageIndex);
    // The tab show handler of a page, and the maintenance tab's hide handler.
    void ShowPage(int pageIndex);
    void TabSheetFCHide();
    // Ends direct control of the analyzer's outputs when the Maintenance page holds it
    // (before a logoff or the program's end).
    void EndDirectControl();

    // For the pages and tests.
    QAction *Action(const QString &objectName) const;
    QLabel *ModeDisp() const { return modeDisp_; }
    QLabel *StreamDisp() const { return streamDisp_; }

    // PageHost: the pages' stream count display and time-token conversions.
    void SetStreamDisplay(const QString &text) override;
    platform::TDateTime TimestampTokenToDate(uint32_t token) override;
    uint32_t DateToTimestampToken(platform::TDateTime value) override;
    UpgradeStepsHost *UpgradeSteps() override { return upgrade_.get(); }
    TKStatusBar *StatusLine() const { return statusLine_; }
    QTabWidget *PageControl() const { return pageControl_; }
    QProgressBar *StatusProgress() const { return statusProgress_; }
    QLabel *SpecialPanel() const { return specialPanel_; }
    QProgressBar *WaitProgress() const { return busy_->Progress(); }
    bool WaitVisible() const { return busy_->Visible(); }
    int ReceiveIcon() const { return rxIcon_; }
    int SendIcon() const { return txIcon_; }
    bool CoreCreated() const { return coreCreated_; }
    // Status-line repaints asked for by link-state changes.
    int StatusRepaints() const { return statusRepaints_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Long hints of toolbar buttons and menu items show in panel 0 of the status line.
    bool event(QEvent *event) override;

private:
    void BuildActions();
    void BuildToolBars();
    void BuildMenu();
    void BuildStatusLine();
    void BuildPages();
    void FormCreate();
    bool BindHalcrest();
    bool FormCloseQuery();
    void FormDestroy();
    void SplashStep(const QString &text);
    bool ConfirmLogoff();
    // Leaving the program: the link is cancelled for good and a download ends as Cancel ends it.
    void CancelLinkForExit();
    void StopPolling(bool pollingEnabled);
    CommandResult Run(const char *command);
    // On line, as the link state says.
    bool Connected() const;
    // The window's side of a change of the link state.
    void LinkChanged(LinkStatus before, LinkStatus now);
    void ShowOffLine();
    // The outcome of a write in the status line, where it stays until the next action.
    void ShowWriteResult(const CommandResult &result, const QString &success = QStringLiteral("Write Successful"));
    // The special panel's text: a command's working text, or the outcome of the user's last
    // action (StatusMessage), which shows again whenever a command clears its text, until
    // the user's next action (a key or a mouse button in the window) ends it.
    void ShowStatus(const QString &text, bool working);
    void UserActs();
    // Text of the special panel, given the room it needs.
    void ShowSpecialText(const QString &text);
    void BroadcastRegistration(uint32_t msg);
    void SetIcons(int rx, int tx);
    void OnCurrentTabChanged(int tab);
    QAction *AddAction(const char *name, const QString &hint, bool enabled = true);
    // Enables an action unless this build lacks what it would run.
    void Enable(const QString &name, bool enabled);
    void EnableSaveButtons();
    void MarkUnavailable(const QString &name, const QString &reason);
    std::map<QString, QString> unavailable_;

    Options options_;
    std::unique_ptr<AccessModes> access_;
    WindowBusyDisplay *busy_ = nullptr;  // the commands' busy display and the wait window
    std::map<QString, QAction *> actions_;
    QToolBar *AdvToolBarComm = nullptr;
    QToolBar *AdvToolBarOp = nullptr;
    QToolBar *AdvToolBarGen = nullptr;
    QLabel *modeDisp_ = nullptr;
    QLabel *streamDisp_ = nullptr;
    QTabWidget *pageControl_ = nullptr;
    std::vector<QWidget *> sheets_;  // every tab sheet in page order, also those the access mode takes out
    TKStatusBar *statusLine_ = nullptr;
    QProgressBar *statusProgress_ = nullptr;
    QLabel *specialPanel_ = nullptr;
    TLinkLamp *rxLamp_ = nullptr;  // the receive and send lamps
    TLinkLamp *txLamp_ = nullptr;
    QString heldStatus_;         // the outcome of the user's last action
    bool workingShown_ = false;  // the special panel shows a command's working text
    std::unique_ptr<ConfigFileHost> files_;
    std::unique_ptr<FirmwareUpgradeHost> upgrade_;
    TfrmChanges *changes_ = nullptr;
    platform::SuspendWatch *suspendWatch_ = nullptr;  // delivers the power notice (WM_POWERBROADCAST)

    // Entry points of the GUI-routines library.
    platform::SharedLibrary halcrestLib_;
    halcrest::InitializeFn initialize_ = nullptr;
    halcrest::CleanupFn cleanup_ = nullptr;
    halcrest::EnableGroupFn enableGroup_ = nullptr;
    halcrest::DisableGroupFn disableGroup_ = nullptr;
    halcrest::LocalStatusBarMsgFn localStatusBarMsg_ = nullptr;
    halcrest::CharArr2AnsiStringFn charArr2AnsiString_ = nullptr;
    halcrest::DoMyBroadcastFn doMyBroadcast_ = nullptr;
    halcrest::FormatFltFn formatFlt_ = nullptr;
    halcrest::GetHelpContextTERVOFn getHelpContext_ = nullptr;
    halcrest::TimestampTokenToDateFn timestampTokenToDate_ = nullptr;
    halcrest::DateToTimestampTokenFn dateToTimestampToken_ = nullptr;

    int rxIcon_ = 0;
    int txIcon_ = 0;
    int progressMax_ = 0;
    int startTicks_ = 0;
    int statusRepaints_ = 0;
    int shownPage_ = -1;
    bool coreCreated_ = false;
    bool unregistered_ = false;
    bool leaving_ = false;  // the user confirmed leaving while logged on
};

// The main window while it exists.
extern TFormMain *FormMain;
