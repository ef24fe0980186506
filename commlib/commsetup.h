#pragma once
// The "Communications Setup" dialog: the visible face of the link engine. It is built into
// the engine's own window and edits the engine's settings (TComm::Settings()) in place,
// so the link always runs on what the dialog shows; OK and the window's close box write
// them under the registry key "Desktop640IX". OK also drops the link, so that the next
// command connects with the new settings.
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>
#include <QWidget>

#include "commlib/addressbook.h"
#include "commlib/commsettings.h"
#include "commlib/commsetup_proxy.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TComm;
class TKBitBtn;
class TKCheckBox;
class TKComboBox;
class TKEdit;
class TKGroupBox;
class TKLabeledEdit;
class TKStatusBar;


class TfrmCommSetup : public QWidget {
    Q_OBJECT
public:
    // Builds the dialog into the engine's window and shows the engine's settings.
    explicit TfrmCommSetup(TComm &comm);
    ~TfrmCommSetup() override;

    // The dialog of an engine, when one has been built into it.
    static TfrmCommSetup *Of(TComm *comm);

    TComm &Engine() const { return comm_; }
    TKStatusBar *StatusBar() const { return statusBar_; }

    // Handlers of the controls; the controls call them, and so may a test.
    void FormShow();
    // OK and the close box: every numeric field must hold a valid number first; false
    // (the dialog stays, the field reports why) when one does not.
    bool FormClose();
    void btnOKClick();
    void btnResetDefaultsClick();
    void btnDiagnosticsClick();
    void cbConnectTypeSelect(int index);
    void cbComPortNumDropDown();
    void btnCCIDetectClick();
    void cbCCIConnInfoSelect(int index);
    void btnSelDeviceClick();
    void btnTapiCfgClick();
    void btnProxyClick();
    void PhonebookBtnClick();
    void btnPBEntryClick();
    void btnStartStopLogClick();
    void btnPauseLogClick();
    void btnClearLogClick();
    void btnAddCommentClick();

    // The proxy dialog while it is open (the library exports it as "_frmProxy").
    TfrmProxy *ProxyForm() const { return proxy_; }
    // Runs the proxy dialog modally; tests replace it to answer the dialog.
    std::function<int(TfrmProxy &)> RunProxyDialog;

    // The Ethernet address book behind "Analyzer IP Address:" and "Description:".
    commlib::PortAddrMgr &AddressBook() { return book_; }

    // Fills the "Com Port" list from the serial ports this system has.
    void FillComPortList();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    // Settings to controls, then the dependent states.
    void ShowSettings();
    void ApplyDependentStates();
    void ShowConnectionType(int type);
    void SetSetupLocked(bool locked);
    // Locks everything that would change or drop the live link while it is up.
    void SetOnlineLocked(bool online);
    void ShowWinsockStatus();
    void ShowGateway();
    void ShowLogControls();
    void SelectByText(QComboBox *box, const QString &text);
    bool ValidateNumbers();
    void Message(const QString &text);
    // The Ethernet settings follow the address and port boxes.
    void TakeEthernetBoxes();

    TComm &comm_;
    commlib::CommSettings &settings_;
    // The values the dialog falls back to at "Reset Defaults"; the connection type follows
    // the last OK, the Ethernet pairs are those loaded at start.
    commlib::CommSettings defaults_;
    QStringList comPortDevices_;  // behind the items of "Com Port"
    QPointer<TfrmProxy> proxy_;
    commlib::PortAddrMgr book_;
    std::unique_ptr<commlib::AddressBookEditor> bookEditor_;

public:
    // The controls, under the names the dialog has always used.
    TKComboBox *cbConnectType = nullptr;
    TKGroupBox *gbTimeOuts = nullptr;
    TKEdit *edBackoffTimer = nullptr;
    TKEdit *edRetries = nullptr;
    TKGroupBox *gbCommOptions = nullptr;
    TKCheckBox *ckAllStations = nullptr;
    TKLabeledEdit *ledModbusNodeAddress = nullptr;
    TKBitBtn *btnCCIDetect = nullptr;
    TKComboBox *cbCCIConnInfo = nullptr;
    TKGroupBox *gbPortSetup = nullptr;
    TKComboBox *cbComPortNum = nullptr;
    TKComboBox *cbBaudRate = nullptr;
    TKComboBox *cbDataBits = nullptr;
    TKComboBox *cbParity = nullptr;
    TKComboBox *cbStopBits = nullptr;
    TKGroupBox *gbModemSetup = nullptr;
    TKBitBtn *btnSelDevice = nullptr;
    QLabel *lblSelDevice = nullptr;
    TKBitBtn *btnTapiCfg = nullptr;
    TKLabeledEdit *ledDialNumber = nullptr;
    TKLabeledEdit *ledMaxAttempts = nullptr;
    TKLabeledEdit *ledTimeBtwnAttempts = nullptr;
    TKCheckBox *ckCreateTapiLog = nullptr;
    QLabel *lblModemInfo = nullptr;
    TKGroupBox *gbEthernetSetup = nullptr;
    TKComboBox *ethAddr = nullptr;
    TKComboBox *comDesc = nullptr;
    TKBitBtn *btnDelete = nullptr;
    TKLabeledEdit *ledPort = nullptr;
    TKCheckBox *ckProxy = nullptr;
    TKBitBtn *btnProxy = nullptr;
    TKGroupBox *gbRAS = nullptr;
    TKEdit *PhonebookEdit = nullptr;
    TKBitBtn *PhonebookBtn = nullptr;
    TKComboBox *EntrySelect = nullptr;
    TKBitBtn *btnPBAddEntry = nullptr;
    TKBitBtn *btnPBEditEntry = nullptr;
    TKBitBtn *btnPBDeleteEntry = nullptr;
    TKGroupBox *gbLogging = nullptr;
    TKCheckBox *ckCreateLog = nullptr;
    TKCheckBox *ckWriteReset = nullptr;
    TKCheckBox *ckAppend = nullptr;
    TKCheckBox *ckAllHex = nullptr;
    TKLabeledEdit *ledLogFileName = nullptr;
    TKEdit *edMaxLogSize = nullptr;
    TKLabeledEdit *ledComment = nullptr;
    TKBitBtn *btnAddComment = nullptr;
    TKBitBtn *btnStartStopLog = nullptr;
    TKBitBtn *btnPauseLog = nullptr;
    TKBitBtn *btnClearLog = nullptr;
    TKBitBtn *btnOK = nullptr;
    TKBitBtn *btnResetDefaults = nullptr;
    TKBitBtn *btnDiagnostics = nullptr;
    QLabel *foundUSBport = nullptr;

private:
    TKStatusBar *statusBar_ = nullptr;
    QList<QLabel *> logLabels_;  // the labels of the log's name, size and comment
    // The numbers kept as text: the edit that shows one, where it is kept, its range.
    struct NumberBinding {
        TKEdit *edit;
        QString commlib::CommSettings::*member;
        int low;
        int high;
    };
    std::vector<NumberBinding> numbers_;
};
