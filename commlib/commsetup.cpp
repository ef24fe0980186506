/*
 * Builds the setup form inside the TComm dialog and ties its controls to the communication
 * settings. User edits go straight into settings_ through signal handlers, while ShowSettings
 * carries values the other way, from settings_ to the controls. The form must be built, then
 * connected, then filled, because the handlers need the controls and filling relies on some of the
 * handlers. Connection state, Winsock status and gateway replies come back as signals from comm_
 * and lock, unlock or refresh parts of the form. Closing the dialog runs FormClose, which checks
 * the numbers and saves the settings.
 */
#include "commlib/commsetup.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <exception>

#include "commlib/comm.h"
#include "commlib/commsetup_proxy.h"
#include "commlib/connection.h"
#include "commlib/usbname.h"
#include "controls/Kbitbtn.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcombobox.h"
#include "controls/Kedit.h"
#include "controls/Kgroupbox.h"
#include "controls/Klabelededit.h"
#include "controls/Kstatusbar.h"
#include "platform/dialogs.h"
#include "platform/exceptiontext.h"
#include "platform/guard.h"
#include "platform/named.h"

// The proxy dialog while it exists, exported by the library as "_frmProxy".
extern "C" QDialog *LintrelProxyForm __asm__("_frmProxy");

using commlib::CommSettings;
using platform::Named;

namespace {

// %1 takes the absolute path of the log file and %2 the reason. Both are filled by one arg call
// with two arguments, so a percent sign in the path is not mistaken for a second place marker.
const QString kLogSaveError = QStringLiteral(
    "Error saving the log file \"%1\": %2\n\nMake sure the directory exists and that you can write to it.");
const QString kWinsockCaption = QStringLiteral("Winsock Status:");
// Also serves as a mark: SetOnlineLocked compares the message panel with this text to tell whether
// the message there is its own to remove.
const QString kOnlineHint = QStringLiteral("On line: log off to change the connection.");
// Must stay the same prefix that CommSettings::SerialDevice builds its paths with, or numbered
// ports would no longer be recognised and would be stored by path.
const QString kSerialPrefix = QStringLiteral("/dev/ttyS");

// Positions of the status bar panels. They follow the order of the AddPanel calls in
// BuildControls, so the two must change together.
enum Panel { pnMessage = 0, pnWinsockCaption = 1, pnWinsockIcon = 2 };

// INT_MIN stands for "not valid" here. This works because the ranges passed in start at 0 or 1, so
// a valid number cannot equal the mark.
bool InRange(const QString &text, int low, int high)
{
    return commlib::CheckedNumber(text, low, high, INT_MIN) != INT_MIN;
}

// Runs a handler at a slot's boundary: nothing it throws goes further.
template <class F>
auto Guarded(TfrmCommSetup *form, F f)
{
    // The handler is copied into the returned lambda, so it outlives the call that built it. The
    // form is held as a plain pointer; the connections made with it name the form as their context
    // object, and Qt drops them when the form is destroyed.
    return [form, f](auto &&...args) {
        platform::Guarded([&] { f(std::forward<decltype(args)>(args)...); },
                          [form](const QString &text) {
                              // The error text goes to the message panel and not into a dialog
                              // box, so a handler that fails repeatedly does not stack up windows.
                              if (form->StatusBar())
                                  form->StatusBar()->SetPanelText(pnMessage, text);
                          },
                          QStringLiteral("Internal error in the setup dialog."));
    };
}

TKGroupBox *Group(QWidget *parent, const char *name, const QString &caption)
{
    auto *group = Named(new TKGroupBox(parent), name, caption);
    group->setTitle(caption);
    return group;
}

TKBitBtn *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = Named(new TKBitBtn(parent), name, caption);
    button->setText(caption);
    // In a QDialog, push buttons are auto-default unless told otherwise, and Enter in an edit
    // would click one of them. Here Enter in the address, description and port boxes belongs to
    // the address book.
    button->setAutoDefault(false);
    return button;
}

TKCheckBox *Check(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = Named(new TKCheckBox(parent), name, caption);
    box->setText(caption);
    return box;
}

TKComboBox *Combo(QWidget *parent, const char *name, const QString &caption, const QStringList &items = {})
{
    auto *box = Named(new TKComboBox(parent), name, caption);
    box->addItems(items);
    // QComboBox selects the first item when an empty list is filled. Going back to -1 keeps the
    // box from showing a choice that nobody made and that settings_ does not hold.
    box->setCurrentIndex(-1);
    return box;
}

QLabel *Buddy(QWidget *parent, const QString &caption, QWidget *buddy)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

TKEdit *Edit(QWidget *parent, const char *name, const QString &caption)
{
    return Named(new TKEdit(parent), name, caption);
}

TKLabeledEdit *LabeledEdit(QWidget *parent, const char *name, const QString &caption)
{
    auto *edit = Named(new TKLabeledEdit(parent), name, caption);
    // The label is a separate widget that the edit owns a pointer to; BuildControls still has to
    // place it in the grid beside the edit.
    edit->EditLabel()->setText(caption);
    return edit;
}

// Sets up the checks that DoEdits applies later. The limits are held as float, which represents
// whole numbers exactly up to 16777216; the largest limit in use, 16000000 for the log size, still
// fits, but a higher one could be rounded.
void MakeNumeric(TKEdit *edit, int low, int high)
{
    edit->SetDataType(dtPosInt);
    edit->Required = true;
    edit->RangeLow = static_cast<float>(low);
    edit->RangeHigh = static_cast<float>(high);
    edit->SetRangeEdit(true);
}

// The system's serial device path of a port number (COM1 is ttyS0), and back.
int SerialNumberOf(const QString &device)
{
    // Returns 0 for a device that has no port number, which callers can test as false because port
    // numbers start at 1. "/dev/ttyS3" gives 4, "/dev/ttyUSB0" fails on the prefix, and
    // "/dev/ttySAC0" passes the prefix but fails on "AC0".
    if (!device.startsWith(kSerialPrefix))
        return 0;
    bool ok = false;
    const int index = device.mid(kSerialPrefix.size()).toInt(&ok);
    // Index 255 is the last one accepted and gives port 256. A higher index is treated like any
    // other device and kept by its path.
    return ok && index >= 0 && index < 256 ? index + 1 : 0;
}

void SetSerialDevice(CommSettings &settings, const QString &device)
{
    // Ports the system numbers are kept by number, as the settings store them; any other
    // device by its path.
    if (const int number = SerialNumberOf(device)) {
        settings.comNumber = number;
        // SerialDevice prefers comDevice whenever it is not empty, so an old path left here would
        // win over the number just chosen.
        settings.comDevice.clear();
    } else {
        // comNumber keeps its previous value, which has no effect on SerialDevice while comDevice
        // is set.
        settings.comDevice = device;
    }
}

} // namespace

// The Ethernet values are copied into defaults_ before any control exists, so later edits cannot
// reach them. The remaining members of defaults_ keep the initial values of CommSettings, apart
// from connectType, which btnOKClick updates.
TfrmCommSetup::TfrmCommSetup(TComm &comm) : QWidget(&comm), comm_(comm), settings_(comm.Settings())
{
    setObjectName(QStringLiteral("frmCommSetup"));
    // What "Reset Defaults" goes back to: the default values, with the Ethernet pairs that
    // were loaded at start.
    defaults_.wsAddress = settings_.wsAddress;
    defaults_.wsPort = settings_.wsPort;
    defaults_.ws2Address = settings_.ws2Address;
    defaults_.ws2Port = settings_.ws2Port;

    BuildControls();
    ConnectHandlers();
    comm_.installEventFilter(this);
    // Comes after ConnectHandlers so that boxes whose state changes also run their handlers, and
    // before the two lines that disable the gateway controls, because it enables btnCCIDetect when
    // the type is Ethernet. FormShow decides about that button again when the form is shown.
    ShowSettings();
    // Nothing is chosen in the gateway list until a detection has run.
    btnCCIDetect->setEnabled(false);
    cbCCIConnInfo->setEnabled(false);
    // ConnectStateChanged reports changes from now on, so a link that is already up has to be
    // asked for once here.
    SetOnlineLocked(comm_.GetConnectState() == connOnline);
    // OK, the close box and Escape all end in the dialog's done(): the settings are
    // checked and saved there, so no way of closing skips the save.
    comm_.OnCloseQuery = [this] { return FormClose(); };
}

TfrmCommSetup::~TfrmCommSetup()
{
    // The callback holds this form's pointer and comm_ lives longer than the form, so it has to go
    // before the form does.
    comm_.OnCloseQuery = nullptr;
    comm_.removeEventFilter(this);
    comDesc->removeEventFilter(this);
    // proxy_ is set while btnProxyClick runs the proxy dialog. If the form goes away in that time,
    // the dialog is deleted here and the exported pointer is cleared after it.
    if (proxy_)
        delete proxy_.data();
    LintrelProxyForm = nullptr;
}

// Finds the form through the parent link that the constructor sets, looking at direct children and
// no deeper. Gives null for a null comm and for one that has no setup form, so callers must check.
TfrmCommSetup *TfrmCommSetup::Of(TComm *comm)
{
    return comm ? comm->findChild<TfrmCommSetup *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TfrmCommSetup::BuildControls()
{
    auto *window = new QVBoxLayout(&comm_);
    // Ties the window to its size hint: it grows and shrinks by itself when groups are shown or
    // hidden, and the user cannot resize it.
    window->setSizeConstraint(QLayout::SetFixedSize);
    window->addWidget(this);
    statusBar_ = Named(new TKStatusBar(&comm_), "StatusBar", QStringLiteral("Status"));
    // The panels are added in the order of the Panel values: message, Winsock caption, Winsock
    // icon.
    statusBar_->AddPanel(666);
    // The caption panel is as wide as its caption in this system's font, at least 85 pixels.
    statusBar_->AddPanel(std::max(85, statusBar_->fontMetrics().horizontalAdvance(kWinsockCaption) + 16));
    statusBar_->AddPanel(50);
    window->addWidget(statusBar_);

    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    columns->addLayout(left);

    // Connection type.
    cbConnectType = Combo(this, "cbConnectType", QStringLiteral("Connection Type :"),
                          {QStringLiteral("Com Port Direct"), QStringLiteral("Modem"),
                           QStringLiteral("Dial-up Networking (RAS)"), QStringLiteral("Ethernet (TCP)")});
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(Buddy(this, QStringLiteral("Connection Type :"), cbConnectType));
    typeRow->addWidget(cbConnectType);
    typeRow->addStretch();
    left->addLayout(typeRow);

    // Time-outs and station address.
    auto *optionsRow = new QHBoxLayout;
    left->addLayout(optionsRow);
    gbTimeOuts = Group(this, "gbTimeOuts", QStringLiteral("TimeOuts"));
    auto *timeouts = new QGridLayout(gbTimeOuts);
    edBackoffTimer = Edit(gbTimeOuts, "edBackoffTimer", QStringLiteral("Backoff Timer"));
    timeouts->addWidget(Buddy(gbTimeOuts, QStringLiteral("Backoff Timer"), edBackoffTimer), 0, 0);
    timeouts->addWidget(edBackoffTimer, 0, 1);
    timeouts->addWidget(new QLabel(QStringLiteral("Ticks"), gbTimeOuts), 0, 2);
    edRetries = Edit(gbTimeOuts, "edRetries", QStringLiteral("Retries"));
    timeouts->addWidget(Buddy(gbTimeOuts, QStringLiteral("Retries"), edRetries), 1, 0);
    timeouts->addWidget(edRetries, 1, 1);
    optionsRow->addWidget(gbTimeOuts);

    gbCommOptions = Group(this, "gbCommOptions", QStringLiteral("Communications Options"));
    auto *options = new QGridLayout(gbCommOptions);
    ckAllStations = Check(gbCommOptions, "ckAllStations", QStringLiteral("\"All Stations\""));
    options->addWidget(ckAllStations, 0, 0, 1, 2);
    ledModbusNodeAddress = LabeledEdit(gbCommOptions, "ledModbusNodeAddress", QStringLiteral("Modbus Address"));
    options->addWidget(ledModbusNodeAddress->EditLabel(), 1, 0);
    options->addWidget(ledModbusNodeAddress, 1, 1);
    btnCCIDetect = Button(gbCommOptions, "btnCCIDetect", QStringLiteral("CCI Detect"));
    options->addWidget(btnCCIDetect, 2, 0);
    cbCCIConnInfo = Combo(gbCommOptions, "cbCCIConnInfo", QStringLiteral("Gateway entries"));
    options->addWidget(cbCCIConnInfo, 2, 1);
    optionsRow->addWidget(gbCommOptions);

    // Port setup.
    gbPortSetup = Group(this, "gbPortSetup", QStringLiteral("Port Setup"));
    auto *port = new QGridLayout(gbPortSetup);
    cbComPortNum = Combo(gbPortSetup, "cbComPortNum", QStringLiteral("Com Port"));
    cbBaudRate = Combo(gbPortSetup, "cbBaudRate", QStringLiteral("Baud Rate"),
                       {QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"), QStringLiteral("2400"),
                        QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"),
                        QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")});
    cbDataBits = Combo(gbPortSetup, "cbDataBits", QStringLiteral("Data Bits"),
                       {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    cbParity = Combo(gbPortSetup, "cbParity", QStringLiteral("Parity"),
                     {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"), QStringLiteral("Mark"),
                      QStringLiteral("Space")});
    cbStopBits = Combo(gbPortSetup, "cbStopBits", QStringLiteral("Stop Bits"), {QStringLiteral("1"), QStringLiteral("2")});
    int row = 0;
    for (TKComboBox *box : {cbComPortNum, cbBaudRate, cbDataBits, cbParity, cbStopBits}) {
        // The row label reuses the accessible name of the box, so the visible text and the one
        // read aloud stay the same.
        port->addWidget(Buddy(gbPortSetup, box->accessibleName(), box), row, 0);
        port->addWidget(box, row++, 1);
    }
    port->setColumnStretch(1, 1);
    cbComPortNum->installEventFilter(this);
    left->addWidget(gbPortSetup);

    // Modem setup.
    gbModemSetup = Group(this, "gbModemSetup", QStringLiteral("Modem Setup"));
    auto *modem = new QGridLayout(gbModemSetup);
    btnSelDevice = Button(gbModemSetup, "btnSelDevice", QStringLiteral("Select Device"));
    lblSelDevice = Named(new QLabel(gbModemSetup), "lblSelDevice", QStringLiteral("Modem device"));
    btnTapiCfg = Button(gbModemSetup, "btnTapiCfg", QStringLiteral("Configure"));
    modem->addWidget(btnSelDevice, 0, 0);
    modem->addWidget(lblSelDevice, 0, 1, 1, 2);
    modem->addWidget(btnTapiCfg, 1, 0);
    ledDialNumber = LabeledEdit(gbModemSetup, "ledDialNumber", QStringLiteral("Dial Number"));
    ledMaxAttempts = LabeledEdit(gbModemSetup, "ledMaxAttempts", QStringLiteral("Maximum Attempts"));
    ledTimeBtwnAttempts = LabeledEdit(gbModemSetup, "ledTimeBtwnAttempts", QStringLiteral("Time Between Attempts"));
    row = 2;
    for (TKLabeledEdit *edit : {ledDialNumber, ledMaxAttempts, ledTimeBtwnAttempts}) {
        modem->addWidget(edit->EditLabel(), row, 0);
        modem->addWidget(edit, row++, 1);
    }
    // The loop above used rows 2, 3 and 4 and left row at 5, so row - 1 puts "Seconds" beside the
    // time between attempts. The check box then takes row 5 and the modem information row 6.
    modem->addWidget(new QLabel(QStringLiteral("Seconds"), gbModemSetup), row - 1, 2);
    ckCreateTapiLog = Check(gbModemSetup, "ckCreateTapiLog", QStringLiteral("Create Tapi Log"));
    modem->addWidget(ckCreateTapiLog, row++, 0, 1, 2);
    lblModemInfo = Named(new QLabel(gbModemSetup), "lblModemInfo", QStringLiteral("Modem information"));
    lblModemInfo->setAlignment(Qt::AlignCenter);
    lblModemInfo->setStyleSheet(QStringLiteral("color: blue"));
    modem->addWidget(lblModemInfo, row, 0, 1, 3);
    left->addWidget(gbModemSetup);

    // Ethernet and dial-up setup.
    gbEthernetSetup = Group(this, "gbEthernetSetup", QStringLiteral("Ethernet (TCP)  Setup"));
    auto *ethernet = new QGridLayout(gbEthernetSetup);
    ethAddr = Combo(gbEthernetSetup, "ethAddr", QStringLiteral("Analyzer IP Address:"));
    // An editable box is what gives it a line edit. ConnectHandlers takes lineEdit() of both
    // boxes, which would be null without this.
    ethAddr->setEditable(true);
    comDesc = Combo(gbEthernetSetup, "comDesc", QStringLiteral("Description:"));
    comDesc->setEditable(true);
    // The address book decides what the lists hold: Enter adds nothing by itself.
    ethAddr->setInsertPolicy(QComboBox::NoInsert);
    comDesc->setInsertPolicy(QComboBox::NoInsert);
    btnDelete = Button(gbEthernetSetup, "btnDelete", QStringLiteral("Delete"));
    ethernet->addWidget(Buddy(gbEthernetSetup, QStringLiteral("Analyzer IP Address:"), ethAddr), 0, 0);
    ethernet->addWidget(ethAddr, 0, 1);
    ethernet->addWidget(Buddy(gbEthernetSetup, QStringLiteral("Description:"), comDesc), 1, 0);
    ethernet->addWidget(comDesc, 1, 1);
    ethernet->addWidget(btnDelete, 1, 2);
    ledPort = LabeledEdit(gbEthernetSetup, "ledPort", QStringLiteral("Port"));
    ethernet->addWidget(ledPort->EditLabel(), 2, 0);
    ethernet->addWidget(ledPort, 2, 1);
    ckProxy = Check(gbEthernetSetup, "ckProxy", QStringLiteral("Use Proxy"));
    btnProxy = Button(gbEthernetSetup, "btnProxy", QStringLiteral("Proxy Settings..."));
    ethernet->addWidget(ckProxy, 3, 0);
    ethernet->addWidget(btnProxy, 3, 1);
    // Hidden, yet still bound: ckProxy follows useProxy through ShowSettings and its toggled
    // handler, and that in turn enables btnProxy.
    ckProxy->hide();
    btnProxy->hide();
    btnProxy->setEnabled(false);

    // Sits inside the Ethernet group, so the two are shown and hidden together. ShowConnectionType
    // enables either this group or the address controls, depending on the type.
    gbRAS = Group(gbEthernetSetup, "gbRAS", QStringLiteral("Dial-Up Access"));
    auto *ras = new QVBoxLayout(gbRAS);
    auto *phonebook = Group(gbRAS, "gbPhonebook", QStringLiteral(" Phonebook "));
    auto *book = new QGridLayout(phonebook);
    PhonebookEdit = Edit(phonebook, "PhonebookEdit", QStringLiteral("Path"));
    PhonebookEdit->setText(QStringLiteral("Default"));
    PhonebookBtn = Button(phonebook, "PhonebookBtn", QStringLiteral("..."));
    PhonebookBtn->setAccessibleName(QStringLiteral("Choose phonebook"));
    EntrySelect = Combo(phonebook, "EntrySelect", QStringLiteral("Entry"));
    book->addWidget(Buddy(phonebook, QStringLiteral("Path"), PhonebookEdit), 0, 0);
    book->addWidget(PhonebookEdit, 0, 1, 1, 2);
    book->addWidget(PhonebookBtn, 0, 3);
    book->addWidget(Buddy(phonebook, QStringLiteral("Entry"), EntrySelect), 1, 0);
    book->addWidget(EntrySelect, 1, 1, 1, 3);
    btnPBAddEntry = Button(phonebook, "btnPBAddEntry", QStringLiteral("Add"));
    btnPBEditEntry = Button(phonebook, "btnPBEditEntry", QStringLiteral("Edit"));
    btnPBDeleteEntry = Button(phonebook, "btnPBDeleteEntry", QStringLiteral("Delete"));
    btnPBDeleteEntry->setAccessibleName(QStringLiteral("Delete phonebook entry"));
    book->addWidget(btnPBAddEntry, 2, 1);
    book->addWidget(btnPBEditEntry, 2, 2);
    book->addWidget(btnPBDeleteEntry, 2, 3);
    ras->addWidget(phonebook);
    ethernet->addWidget(gbRAS, 4, 0, 1, 3);
    left->addWidget(gbEthernetSetup);
    // Leaves Port Setup as the one visible setup group. With the stored type -1,
    // ShowConnectionType returns at once, so this is also what the user sees when no type was
    // chosen.
    gbModemSetup->hide();
    gbEthernetSetup->hide();

    // OK, Reset Defaults, Diagnostics and the USB line.
    auto *buttons = new QHBoxLayout;
    btnOK = Button(this, "btnOK", QStringLiteral("OK"));
    btnResetDefaults = Button(this, "btnResetDefaults", QStringLiteral("Reset Defaults"));
    btnDiagnostics = Button(this, "btnDiagnostics", QStringLiteral("Diagnostics"));
    btnDiagnostics->hide();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnResetDefaults);
    buttons->addWidget(btnDiagnostics);
    buttons->addStretch();
    left->addLayout(buttons);
    foundUSBport = Named(new QLabel(this), "foundUSBport", QStringLiteral("USB interface"));
    QFont bold = foundUSBport->font();
    bold.setBold(true);
    foundUSBport->setFont(bold);
    left->addWidget(foundUSBport);
    left->addStretch();

    // The trace log, beside the rest and hidden until "Diagnostics".
    gbLogging = Group(this, "gbLogging", QStringLiteral("Logging"));
    auto *logging = new QGridLayout(gbLogging);
    ckCreateLog = Check(gbLogging, "ckCreateLog", QStringLiteral("Create Log"));
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    ckWriteReset = Check(gbLogging, "ckWriteReset", QStringLiteral("Write && Reset after success"));
    ckAppend = Check(gbLogging, "ckAppend", QStringLiteral("Append"));
    ckAllHex = Check(gbLogging, "ckAllHex", QStringLiteral("All Hex"));
    row = 0;
    for (TKCheckBox *box : {ckCreateLog, ckWriteReset, ckAppend, ckAllHex})
        logging->addWidget(box, row++, 0, 1, 3);
    ledLogFileName = LabeledEdit(gbLogging, "ledLogFileName", QStringLiteral("Log File Name"));
    logging->addWidget(ledLogFileName->EditLabel(), row, 0);
    logging->addWidget(ledLogFileName, row++, 1, 1, 2);
    edMaxLogSize = Edit(gbLogging, "edMaxLogSize", QStringLiteral("Max Log Size"));
    auto *sizeLabel = Buddy(gbLogging, QStringLiteral("Max Log Size"), edMaxLogSize);
    auto *bytesLabel = new QLabel(QStringLiteral("bytes"), gbLogging);
    logging->addWidget(sizeLabel, row, 0);
    logging->addWidget(edMaxLogSize, row, 1);
    logging->addWidget(bytesLabel, row++, 2);
    ledComment = LabeledEdit(gbLogging, "ledComment", QStringLiteral("Comment"));
    logging->addWidget(ledComment->EditLabel(), row, 0);
    logging->addWidget(ledComment, row++, 1, 1, 2);
    // Kept for ShowLogControls: these labels are enabled separately from the fields beside them,
    // because they stay readable while a running log locks the fields.
    logLabels_ = {ledLogFileName->EditLabel(), sizeLabel, bytesLabel, ledComment->EditLabel()};
    btnAddComment = Button(gbLogging, "btnAddComment", QStringLiteral("Add Comment to Log"));
    btnStartStopLog = Button(gbLogging, "btnStartStopLog", QStringLiteral("Start Logging"));
    btnPauseLog = Button(gbLogging, "btnPauseLog", QStringLiteral("Pause"));
    btnClearLog = Button(gbLogging, "btnClearLog", QStringLiteral("Clear"));
    logging->addWidget(btnAddComment, row++, 1, 1, 2);
    logging->addWidget(btnStartStopLog, row, 0);
    logging->addWidget(btnPauseLog, row, 1);
    logging->addWidget(btnClearLog, row, 2);
    columns->addWidget(gbLogging, 0, Qt::AlignTop);
    gbLogging->hide();

    // One row per numeric field, used to set up the edit, to store what is typed, to show the
    // setting and to validate at the end. The order is also the order in which refused fields are
    // reported. The ranges of the two modem fields exist just here: CommSettings::Load takes their
    // stored texts without a check.
    numbers_ = {
        {edBackoffTimer, &CommSettings::backoffTimer, CommSettings::kBackoffMin, CommSettings::kBackoffMax},
        {edRetries, &CommSettings::retries, CommSettings::kRetriesMin, CommSettings::kRetriesMax},
        {ledModbusNodeAddress, &CommSettings::modbusNodeAddress, CommSettings::kAddressMin, CommSettings::kAddressMax},
        {ledMaxAttempts, &CommSettings::maxAttempts, 1, 100},
        {ledTimeBtwnAttempts, &CommSettings::timeBtwnAttempts, 1, 1000},
        {edMaxLogSize, &CommSettings::maxLogSize, 0, CommSettings::kLogSizeMax},
    };
    for (const NumberBinding &n : numbers_)
        MakeNumeric(n.edit, n.low, n.high);
}

void TfrmCommSetup::ConnectHandlers()
{
    // Qt sends textEdited for the user's typing and not for setText, so filling the form does not
    // run these handlers. Text out of range is left in the edit but not stored: after "1000" in
    // the backoff timer, a further "1" makes 10001, and the setting stays "1000" until
    // ValidateNumbers deals with the field.
    for (const NumberBinding &n : numbers_) {
        connect(n.edit, &QLineEdit::textEdited, this, Guarded(this, [this, n](const QString &text) {
                    if (InRange(text, n.low, n.high))
                        settings_.*n.member = text.trimmed();
                }));
    }
    // These are stored as typed, blanks included. The address and port are trimmed later by
    // TakeEthernetBoxes, and the log file name when a log is started.
    const std::pair<QLineEdit *, QString CommSettings::*> texts[] = {
        {ledDialNumber, &CommSettings::dialNum},
        {ledLogFileName, &CommSettings::logFileName},
        {ledComment, &CommSettings::comment},
        {ledPort, &CommSettings::wsPort},
        {ethAddr->lineEdit(), &CommSettings::wsAddress},
    };
    for (const auto &[edit, member] : texts) {
        // The init capture copies the pointer to member out of the structured binding, which
        // lambdas could not capture by name before C++20.
        connect(edit, &QLineEdit::textEdited, this,
                Guarded(this, [this, m = member](const QString &text) { settings_.*m = text; }));
    }

    const std::pair<TKCheckBox *, bool CommSettings::*> checks[] = {
        {ckAllStations, &CommSettings::allStations}, {ckCreateTapiLog, &CommSettings::createTapiLog},
        {ckProxy, &CommSettings::useProxy},         {ckCreateLog, &CommSettings::createLog},
        {ckWriteReset, &CommSettings::writeReset},   {ckAppend, &CommSettings::append},
        {ckAllHex, &CommSettings::allHex},
    };
    // A box's handler runs on every change of its state, also one made by the dialog.
    for (const auto &[box, member] : checks) {
        connect(box, &QCheckBox::toggled, this,
                Guarded(this, [this, m = member](bool checked) { settings_.*m = checked; }));
    }
    // Qt calls the slots of one signal in the order they were connected, so settings_ already has
    // the new state when these additional handlers run.
    connect(ckAllStations, &QCheckBox::toggled, this,
            Guarded(this, [this](bool checked) { ledModbusNodeAddress->setEnabled(!checked); }));
    connect(ckProxy, &QCheckBox::toggled, this, Guarded(this, [this](bool checked) { btnProxy->setEnabled(checked); }));
    connect(ckAllHex, &QCheckBox::toggled, this,
            Guarded(this, [this](bool checked) { comm_.TraceLog().SetAllHex(checked); }));
    connect(ckCreateLog, &QCheckBox::toggled, this, Guarded(this, [this](bool checked) {
                // Unticking the box stops the log without a call to WriteToFile. To write it out,
                // the user has to use the start and stop button first.
                if (!checked)
                    comm_.TraceLog().Stop();
                ShowLogControls();
            }));

    // activated comes from a choice by the user and not from setCurrentIndex, so the code can
    // refill and preselect these boxes without changing settings_.
    connect(cbConnectType, &QComboBox::activated, this, Guarded(this, [this](int i) { cbConnectTypeSelect(i); }));
    connect(cbComPortNum, &QComboBox::activated, this, Guarded(this, [this](int i) {
                // comPortDevices_ holds the device path for the list item at the same position.
                // The item text is just a short name and could not be opened as a path.
                if (i >= 0 && i < comPortDevices_.size())
                    SetSerialDevice(settings_, comPortDevices_.at(i));
            }));
    connect(cbBaudRate, &QComboBox::activated, this,
            Guarded(this, [this](int) { settings_.baud = cbBaudRate->currentText().toInt(); }));
    connect(cbDataBits, &QComboBox::activated, this,
            Guarded(this, [this](int) { settings_.dataBits = cbDataBits->currentText().toInt(); }));
    connect(cbStopBits, &QComboBox::activated, this,
            Guarded(this, [this](int) { settings_.stopBits = cbStopBits->currentText().toInt(); }));
    // Parity is stored as the position in the list, 0 for None up to 4 for Space, so the items
    // must not be reordered. The three boxes before this one are stored by the number in their
    // text.
    connect(cbParity, &QComboBox::activated, this, Guarded(this, [this](int i) { settings_.parity = i; }));
    // The address book: choosing in either box, Enter in the address, description and port
    // boxes, and Delete.
    bookEditor_ = std::make_unique<commlib::AddressBookEditor>(book_, ethAddr, comDesc, ledPort);
    // Wraps an action of the address book editor for signals with different arguments: an index, a
    // flag or nothing at all. The generic parameter pack accepts and drops them.
    const auto bookAction = [this](void (commlib::AddressBookEditor::*action)()) {
        return Guarded(this, [this, action](auto &&...) {
            (bookEditor_.get()->*action)();
            // The editor may change the boxes from code, which sends no textEdited, so the
            // settings are read back from the boxes after each action.
            TakeEthernetBoxes();
        });
    };
    connect(ethAddr, &QComboBox::activated, this, bookAction(&commlib::AddressBookEditor::ethAddrSelect));
    connect(comDesc, &QComboBox::activated, this, bookAction(&commlib::AddressBookEditor::comDescSelect));
    connect(ethAddr->lineEdit(), &QLineEdit::returnPressed, this,
            bookAction(&commlib::AddressBookEditor::ethAddrKeyPress));
    connect(comDesc->lineEdit(), &QLineEdit::returnPressed, this,
            bookAction(&commlib::AddressBookEditor::comDescKeyDown));
    connect(btnDelete, &QPushButton::clicked, this, bookAction(&commlib::AddressBookEditor::btnDeleteClick));
    ledPort->OnKeyPress = [this, enter = bookAction(&commlib::AddressBookEditor::ledPortKeyPress)](QObject *, char &key) {
        // 13 is the carriage return that Enter produces. Other keys do nothing here.
        if (key == 13)
            enter();
    };
    // QComboBox has no signal for gaining the focus, so eventFilter watches for it and tells the
    // address book editor.
    comDesc->installEventFilter(this);

    connect(cbCCIConnInfo, &QComboBox::activated, this, Guarded(this, [this](int i) { cbCCIConnInfoSelect(i); }));

    // The handlers take no arguments, and the loop below drops the checked flag that clicked
    // sends. The three phonebook entry buttons share one handler.
    const std::pair<TKBitBtn *, void (TfrmCommSetup::*)()> buttons[] = {
        {btnOK, &TfrmCommSetup::btnOKClick},
        {btnResetDefaults, &TfrmCommSetup::btnResetDefaultsClick},
        {btnDiagnostics, &TfrmCommSetup::btnDiagnosticsClick},
        {btnCCIDetect, &TfrmCommSetup::btnCCIDetectClick},
        {btnSelDevice, &TfrmCommSetup::btnSelDeviceClick},
        {btnTapiCfg, &TfrmCommSetup::btnTapiCfgClick},
        {btnProxy, &TfrmCommSetup::btnProxyClick},
        {PhonebookBtn, &TfrmCommSetup::PhonebookBtnClick},
        {btnPBAddEntry, &TfrmCommSetup::btnPBEntryClick},
        {btnPBEditEntry, &TfrmCommSetup::btnPBEntryClick},
        {btnPBDeleteEntry, &TfrmCommSetup::btnPBEntryClick},
        {btnStartStopLog, &TfrmCommSetup::btnStartStopLogClick},
        {btnPauseLog, &TfrmCommSetup::btnPauseLogClick},
        {btnClearLog, &TfrmCommSetup::btnClearLogClick},
        {btnAddComment, &TfrmCommSetup::btnAddCommentClick},
    };
    for (const auto &[button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, Guarded(this, [this, h = handler](bool) { (this->*h)(); }));

    // The link can change state while the form is open, so locking, status and gateway list follow
    // the signals of comm_ and not just the user's actions.
    connect(&comm_, &TComm::ConnectStateChanged, this,
            Guarded(this, [this](char state) { SetOnlineLocked(state == connOnline); }));
    connect(&comm_, &TComm::WinsockStatusChanged, this, Guarded(this, [this] { ShowWinsockStatus(); }));
    connect(&comm_, &TComm::GatewayChanged, this, Guarded(this, [this] { ShowGateway(); }));
}

void TfrmCommSetup::ShowSettings()
{
    // Every numeric text is shown as stored, even one outside its range; ValidateNumbers catches
    // it when the user can reach the field.
    for (const NumberBinding &n : numbers_)
        n.edit->setText(settings_.*n.member);
    ledDialNumber->setText(settings_.dialNum);
    ledLogFileName->setText(settings_.logFileName);
    ledComment->setText(settings_.comment);
    ethAddr->setEditText(settings_.wsAddress);
    ledPort->setText(settings_.wsPort);
    ckAllStations->setChecked(settings_.allStations);
    ckCreateTapiLog->setChecked(settings_.createTapiLog);
    ckProxy->setChecked(settings_.useProxy);
    ckCreateLog->setChecked(settings_.createLog);
    ckWriteReset->setChecked(settings_.writeReset);
    ckAppend->setChecked(settings_.append);
    ckAllHex->setChecked(settings_.allHex);
    // A stored index outside the list chooses nothing.
    const int type = settings_.connectType;
    cbConnectType->setCurrentIndex(type >= 0 && type < cbConnectType->count() ? type : -1);
    ApplyDependentStates();
}

// A check box sends toggled just when its state really changes. What depends on a box is therefore
// set here outright, or a box that already had the right state would leave its neighbours as they
// were.
void TfrmCommSetup::ApplyDependentStates()
{
    ledModbusNodeAddress->setEnabled(!ckAllStations->isChecked());
    btnProxy->setEnabled(ckProxy->isChecked());
    // Takes the type from settings_ and not from the box, which shows -1 for a stored type outside
    // the list.
    ShowConnectionType(settings_.connectType);
    FillComPortList();
    SelectByText(cbBaudRate, QString::number(settings_.baud));
    SelectByText(cbDataBits, QString::number(settings_.dataBits));
    SelectByText(cbStopBits, QString::number(settings_.stopBits));
    cbParity->setCurrentIndex(settings_.parity >= 0 && settings_.parity < cbParity->count() ? settings_.parity : -1);
    ShowLogControls();
    ShowWinsockStatus();
}

// findText gives -1 for a text that is not in the list, and the box then shows no choice. A stored
// baud of 14400 leaves cbBaudRate blank while settings_.baud keeps 14400 until the user picks
// another rate.
void TfrmCommSetup::SelectByText(QComboBox *box, const QString &text) { box->setCurrentIndex(box->findText(text)); }

// Rebuilds the list and comPortDevices_ side by side; a handler later uses the list position as
// index into the paths, so they must be cleared and extended together.
void TfrmCommSetup::FillComPortList()
{
    comPortDevices_.clear();
    cbComPortNum->clear();
    try {
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
            cbComPortNum->addItem(info.portName());
            comPortDevices_.append(info.systemLocation());
        }
    } catch (...) {
        // A port list that cannot be read leaves the list as far as it got, and says so.
        if (StatusBar())
            StatusBar()->SetPanelText(pnMessage, QStringLiteral("The serial ports could not all be listed: %1")
                                                     .arg(QString::fromStdString(platform::CurrentExceptionText())));
    }
    // The port in use is listed even when the system does not list it (a pseudo-terminal).
    const QString current = settings_.SerialDevice();
    if (!comPortDevices_.contains(current)) {
        // Shows the part after the last slash: "/dev/ttyS0" is listed as "ttyS0" and "/dev/pts/3"
        // as "3". The full path goes into comPortDevices_.
        cbComPortNum->addItem(current.section(QLatin1Char('/'), -1));
        comPortDevices_.append(current);
    }
    // The port in use is in the list by now, so indexOf finds it and some item is selected, even
    // when the system reported no ports.
    cbComPortNum->setCurrentIndex(static_cast<int>(comPortDevices_.indexOf(current)));
}

void TfrmCommSetup::ShowConnectionType(int type)
{
    // An index outside the list changes nothing.
    if (type < commlib::ctComPortDirect || type > commlib::ctEthernet)
        return;
    const bool ethernet = type == commlib::ctEthernet;
    // Dial-up and Ethernet share the group box and the Winsock status. For dial-up the address
    // controls in it are disabled and gbRAS is enabled; for Ethernet it is the other way round.
    const bool winsock = type == commlib::ctDialUp || ethernet;
    gbPortSetup->setVisible(type == commlib::ctComPortDirect);
    gbModemSetup->setVisible(type == commlib::ctModem);
    gbEthernetSetup->setVisible(winsock);
    for (QWidget *w : std::initializer_list<QWidget *>{ethAddr, comDesc, btnDelete, ledPort})
        w->setEnabled(ethernet);
    gbRAS->setEnabled(type == commlib::ctDialUp);
    // Puts the stored address and port back, since the address book or an earlier type may have
    // left other texts in the boxes.
    if (ethernet) {
        ethAddr->setEditText(settings_.wsAddress);
        ledPort->setText(settings_.wsPort);
    }
    statusBar_->SetPanelText(pnWinsockCaption, winsock ? kWinsockCaption : QString());
    btnCCIDetect->setEnabled(ethernet);
    // Another type can just switch the gateway list off. It is switched on by btnCCIDetectClick
    // after a detection has started.
    if (!ethernet)
        cbCCIConnInfo->setEnabled(false);
    lblModemInfo->setText(comm_.ModemInfo());
}

void TfrmCommSetup::cbConnectTypeSelect(int index)
{
    // Choosing the type in use changes nothing but "CCI Detect"; another type ends the
    // old type's link first.
    cbConnectType->setCurrentIndex(index);
    // Comes before the two Show calls because they read the modem information and the Winsock
    // status from comm_, which have to belong to the new type by then.
    comm_.SelectConnectionType(index);
    ShowConnectionType(index);
    ShowWinsockStatus();
}

// Runs on a mouse press, before the list opens, so an adapter plugged in while the form is open
// shows up.
void TfrmCommSetup::cbComPortNumDropDown() { FillComPortList(); }

// Disabling a group leaves the enabled flags of its children alone. On unlocking, a control that
// was disabled for its own reason, such as btnDelete for dial-up, stays disabled.
void TfrmCommSetup::SetSetupLocked(bool locked)
{
    for (QWidget *w : std::initializer_list<QWidget *>{gbPortSetup, gbModemSetup, gbEthernetSetup, cbConnectType})
        w->setEnabled(!locked);
}

void TfrmCommSetup::SetOnlineLocked(bool online)
{
    SetSetupLocked(online);
    // While the link is up nothing here may change or drop it behind the host's back:
    // OK drops it, "Reset Defaults" and "CCI Detect" replace the port, and the station
    // address would send the host's next frames elsewhere. Log off first.
    for (QWidget *w : std::initializer_list<QWidget *>{btnOK, btnResetDefaults, gbCommOptions}) {
        w->setEnabled(!online);
        w->setToolTip(online ? kOnlineHint : QString());
    }
    // Going offline removes the message just when it is still the hint set here, so a later
    // message, such as a connection error, is not wiped out.
    if (online)
        Message(kOnlineHint);
    else if (statusBar_->PanelText(pnMessage) == kOnlineHint)
        Message(QString());
}

void TfrmCommSetup::ShowWinsockStatus()
{
    static const QString icons[] = {
        QString(),
        QStringLiteral("<span style=\"color:#c00000\">&#9679;</span>"),  // socket closed
        QStringLiteral("<span style=\"color:#00a000\">&#9679;</span>"),  // socket connected
    };
    static const QString names[] = {QString(), QStringLiteral("Socket closed"), QStringLiteral("Socket connected")};
    const int icon = comm_.WinsockIcon();
    // Keeps the index inside both arrays: an icon number other than 0, 1 or 2 is shown as the
    // blank entry.
    const int i = icon >= 0 && icon <= 2 ? icon : 0;
    statusBar_->SetPanelText(pnWinsockIcon, icons[i]);
    statusBar_->setAccessibleDescription(names[i]);
    // An empty message from comm_ clears the panel just when the text there is the "connected"
    // message. Messages from other sources stay.
    if (!comm_.WinsockMessage().isEmpty())
        Message(comm_.WinsockMessage());
    else if (statusBar_->PanelText(pnMessage) == commlib::kWinsockConnected)
        Message(QString());
}

void TfrmCommSetup::ShowGateway()
{
    cbCCIConnInfo->clear();
    cbCCIConnInfo->addItems(comm_.GatewayEntries());
    // The first entry must not look chosen: the selection is acted on when the user picks an
    // entry, and the setup stays locked until then.
    cbCCIConnInfo->setCurrentIndex(-1);
    // A "CCIA" reply sets the station address.
    ledModbusNodeAddress->setText(settings_.modbusNodeAddress);
    if (!comm_.GatewayMessage().isEmpty())
        Message(comm_.GatewayMessage());
}

void TfrmCommSetup::Message(const QString &text) { statusBar_->SetPanelText(pnMessage, text); }

void TfrmCommSetup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt calls this from its event loop, and an exception must not pass through Qt's code. The
    // text goes to the message panel and the form still appears.
    try {
        FormShow();
    } catch (const std::exception &e) {
        Message(QString::fromLocal8Bit(e.what()));
    }
}

// Runs each time the form is shown and refreshes what may have changed since: devices, USB
// interface, modem information and connection state. It needs bookEditor_, which ConnectHandlers
// creates.
void TfrmCommSetup::FormShow()
{
    lblSelDevice->setText(settings_.SerialDevice());
    // Detection needs the Ethernet type and a link that is not up. This also enables the button
    // again after cbCCIConnInfoSelect has disabled it.
    btnCCIDetect->setEnabled(settings_.connectType == commlib::ctEthernet && comm_.GetConnectState() != connOnline);
    const std::string usb = commlib::FindUSBInterfacePort();
    foundUSBport->setText(usb.empty() ? QString()
                                      : QStringLiteral("BRENHOLT USB INTERFACE was found at ") + QString::fromStdString(usb));
    FillComPortList();
    lblModemInfo->setText(comm_.ModemInfo());
    bookEditor_->FormShow(settings_.wsAddress);
    // Comes last so that the lock has the final word over the controls refreshed above.
    SetOnlineLocked(comm_.GetConnectState() == connOnline);
}

// Stops at the first refused field and returns false. Fields before it have already been stored,
// which does no harm because they passed their check.
bool TfrmCommSetup::ValidateNumbers()
{
    for (const NumberBinding &n : numbers_) {
        // A field the user cannot reach shows the value in use again.
        if (!n.edit->isEnabled() || !n.edit->isVisibleTo(&comm_)) {
            n.edit->setText(settings_.*n.member);
            continue;
        }
        // DoEdits returns true when it refuses the text.
        if (n.edit->DoEdits())
            return false;
        settings_.*n.member = n.edit->text().trimmed();
    }
    return true;
}

// Returns false for a refused number, before anything is saved. A failed save is reported but
// still returns true, so an unwritable settings file does not hold the dialog open; the settings
// stay in effect in memory.
bool TfrmCommSetup::FormClose()
{
    if (!ValidateNumbers())
        return false;
    if (QString why; !settings_.Save(&why))
        platform::Dialogs().MessageDlg(QStringLiteral("The communications settings could not be saved.\n\n") + why,
                                       platform::MsgDlgType::Error, platform::mbOK);
    return true;
}

bool TfrmCommSetup::eventFilter(QObject *watched, QEvent *event)
{
    try {
        if (watched == comDesc && event->type() == QEvent::FocusIn) {
            bookEditor_->comDescEnter();
        } else if (watched == cbComPortNum && event->type() == QEvent::MouseButtonPress) {
            cbComPortNumDropDown();
        }
    } catch (const std::exception &e) {
        Message(QString::fromLocal8Bit(e.what()));
    }
    // The watched control still gets the event: this class just reacts to it first, so the port
    // list is refilled before it drops down and the description box takes the focus as usual.
    return QWidget::eventFilter(watched, event);
}

void TfrmCommSetup::btnOKClick()
{
    // Nothing happens while a number is refused: the link stays as it is.
    if (!ValidateNumbers())
        return;
    // The link drops; the host's next command connects with these settings.
    comm_.Disconnect(false);
    // Remembers the type confirmed with OK as the one "Reset Defaults" returns to. Until the first
    // OK it is -1, the initial value.
    defaults_.connectType = cbConnectType->currentIndex();
    if (settings_.connectType == commlib::ctEthernet) {
        // The boxes are read before the address book adds the entry and before close, which saves
        // settings_ through FormClose.
        TakeEthernetBoxes();
        bookEditor_->AddAddressOnOk();
    }
    // Ends in FormClose, which validates once more and saves. Whatever should be stored has to be
    // in settings_ before this call.
    comm_.close();
}

void TfrmCommSetup::btnResetDefaultsClick()
{
    CommSettings reset = defaults_;
    // The station address is left out of the reset. The type in use is carried over for now, so
    // that SelectConnectionType below can still tell which type it is leaving.
    reset.modbusNodeAddress = settings_.modbusNodeAddress;
    reset.connectType = settings_.connectType;
    settings_ = reset;
    const int type = defaults_.connectType;
    // A type from 0 to 3 is switched through comm_, which ends the old link. The value -1 from
    // before the first OK is no type to switch to and is just stored.
    if (type >= commlib::ctComPortDirect && type <= commlib::ctEthernet)
        comm_.SelectConnectionType(type);
    else
        settings_.connectType = type;
    // Called directly because ckAllHex sends toggled just when its state changes; the log gets the
    // setting even if the box already showed it.
    comm_.TraceLog().SetAllHex(settings_.allHex);
    ShowSettings();
}

void TfrmCommSetup::btnDiagnosticsClick()
{
    // The window's fixed-size layout follows the group, so showing it widens the dialog and hiding
    // it narrows the dialog again.
    const bool show = !gbLogging->isVisible();
    gbLogging->setVisible(show);
    btnDiagnostics->setText(show ? QStringLiteral("Hide Diagnostics") : QStringLiteral("Diagnostics"));
    btnDiagnostics->setAccessibleName(btnDiagnostics->text());
}

void TfrmCommSetup::TakeEthernetBoxes()
{
    // For other types the address boxes are disabled and may show an old text, which must not
    // replace the stored address.
    if (settings_.connectType != commlib::ctEthernet)
        return;
    settings_.wsAddress = ethAddr->currentText().trimmed();
    settings_.wsPort = ledPort->text().trimmed();
}

void TfrmCommSetup::btnCCIDetectClick()
{
    // Detection should use the address and port on screen, including a change that has not reached
    // settings_ yet.
    TakeEthernetBoxes();
    cbCCIConnInfo->clear();
    if (!comm_.CCIDetect())
        return;  // the reason is in the status bar
    // The connection setup stays locked until an entry is picked. The gateway list is in
    // gbCommOptions, which this lock does not cover, so it can still be used.
    SetSetupLocked(true);
    cbCCIConnInfo->setEnabled(true);
}

void TfrmCommSetup::cbCCIConnInfoSelect(int index)
{
    if (index < 0 || index >= cbCCIConnInfo->count())
        return;
    comm_.CCISelect(cbCCIConnInfo->itemText(index));
    SetSetupLocked(false);
    // Must follow SetSetupLocked(false), which enables this box. The type and the detection stay
    // locked after an entry was picked; when the form is shown again offline, FormShow releases
    // them.
    cbConnectType->setEnabled(false);
    btnCCIDetect->setEnabled(false);
}

void TfrmCommSetup::btnSelDeviceClick()
{
    // The modem is a serial device of this system.
    QString device = settings_.SerialDevice();
    // device goes in as the suggestion and comes back as the answer. Cancel and a blank answer
    // both leave the settings alone.
    if (!platform::Dialogs().InputQuery(QStringLiteral("Select Device"), QStringLiteral("Serial device of the modem:"),
                                        device))
        return;
    device = device.trimmed();
    if (device.isEmpty())
        return;
    // Modem and direct connection share one device setting, so this also changes the port shown in
    // Port Setup. "/dev/ttyS1" is stored as port number 2, "/dev/ttyUSB0" by its path.
    SetSerialDevice(settings_, device);
    lblSelDevice->setText(settings_.SerialDevice());
}

void TfrmCommSetup::btnTapiCfgClick()
{
    platform::Dialogs().MessageDlg(
        QStringLiteral("The modem has no configuration dialog on this system: it uses the settings of \"Port Setup\"."),
        platform::MsgDlgType::Information, platform::mbOK);
}

void TfrmCommSetup::btnProxyClick()
{
    auto *proxy = new TfrmProxy(this);
    proxy->setWindowFlag(Qt::Window, true);
    // Both pointers are set before the dialog runs, so that the destructor and users of the
    // exported symbol can find it while it is open.
    proxy_ = proxy;
    LintrelProxyForm = proxy;
    proxy->Fill(settings_);
    // RunProxyDialog, when set, takes the place of exec and must return a dialog result in the
    // same way; just QDialog::Accepted stores the values.
    const int result = RunProxyDialog ? RunProxyDialog(*proxy) : proxy->exec();
    // Cancel discards what the dialog shows.
    if (result == QDialog::Accepted)
        proxy->Store(settings_);
    // Cleared before the delete, so neither pointer refers to a dialog that no longer exists.
    LintrelProxyForm = nullptr;
    proxy_ = nullptr;
    delete proxy;
}

void TfrmCommSetup::PhonebookBtnClick()
{
    platform::FileDialogSpec spec;
    spec.Filter = QStringLiteral("Phonebook (*.pbk)|*.pbk");
    spec.DefaultExt = QStringLiteral("pbk");
    // Cancelling the file dialog goes back to "Default" and does not keep the path shown before.
    PhonebookEdit->setText(platform::Dialogs().OpenDialog(spec) ? spec.FileName : QStringLiteral("Default"));
    // This system has no phonebook entries to list.
    EntrySelect->clear();
}

void TfrmCommSetup::btnPBEntryClick()
{
    platform::Dialogs().MessageDlg(commlib::kDialUpUnavailable, platform::MsgDlgType::Error, platform::mbOK);
}

// Brings the log controls in line with three states. Without "Create Log" they are off; with it,
// the options can be edited and a log started; once started, the options are locked and pause,
// clear and comment become available. Call it after each change to the box or to the log.
void TfrmCommSetup::ShowLogControls()
{
    const bool created = ckCreateLog->isChecked();
    // A log counts as started just while the box is ticked, so the controls go off with the box
    // whatever the log itself reports.
    const bool started = created && comm_.TraceLog().Started();
    for (QWidget *w : std::initializer_list<QWidget *>{ckWriteReset, ckAppend, ckAllHex, ledLogFileName, edMaxLogSize})
        w->setEnabled(created && !started);
    for (QLabel *label : logLabels_)
        label->setEnabled(created);
    ledComment->setEnabled(created);
    btnStartStopLog->setEnabled(created);
    btnPauseLog->setEnabled(started);
    btnClearLog->setEnabled(started);
    btnAddComment->setEnabled(started);
    btnStartStopLog->setText(started ? QStringLiteral("Send Log to File") : QStringLiteral("Start Logging"));
    btnStartStopLog->setAccessibleName(btnStartStopLog->text());
    const bool paused = started && comm_.TraceLog().Paused();
    btnPauseLog->setText(paused ? QStringLiteral("Paused") : QStringLiteral("Pause"));
    btnPauseLog->setAccessibleName(btnPauseLog->text());
    btnPauseLog->setStyleSheet(paused ? QStringLiteral("color: red; font-weight: bold") : QString());
}

// One button with two jobs: it starts a log when none is started, and otherwise writes the log to
// its file and stops it.
void TfrmCommSetup::btnStartStopLogClick()
{
    commlib::TraceLog &log = comm_.TraceLog();
    if (!log.Started()) {
        // A refused size ends the click before anything is stored or started.
        if (edMaxLogSize->DoEdits())
            return;
        settings_.logFileName = ledLogFileName->text().trimmed();
        // Shows the trimmed name, so the edit and the name handed to Start agree.
        ledLogFileName->setText(settings_.logFileName);
        settings_.maxLogSize = edMaxLogSize->text().trimmed();
        log.Start(settings_.logFileName, settings_.MaxLogSizeValue());
    } else if (QString why; log.WriteToFile(settings_.append, &why)) {
        // Stops just after the write succeeded; a failed write leaves the log started, and the
        // next click tries again. why is declared in the if statement and is still in scope in the
        // else branch, where the message uses it.
        log.Stop();
    } else {
        // The log is kept, so that it can be sent again once the folder is there.
        platform::Dialogs().MessageDlg(kLogSaveError.arg(QDir::toNativeSeparators(QFileInfo(log.FilePath()).absoluteFilePath()), why),
                                       platform::MsgDlgType::Error, platform::mbOK);
    }
    ShowLogControls();
}

void TfrmCommSetup::btnPauseLogClick()
{
    commlib::TraceLog &log = comm_.TraceLog();
    // Flips the state the log itself reports. The button keeps no state of its own;
    // ShowLogControls sets its text and colour from the log.
    log.SetPaused(!log.Paused());
    ShowLogControls();
}

void TfrmCommSetup::btnClearLogClick() { comm_.TraceLog().Clear(); }

void TfrmCommSetup::btnAddCommentClick()
{
    // The button is enabled by Started, while this asks Running at the moment of the click, so a
    // log that is started but not running gives the message and no comment is written.
    if (comm_.TraceLog().Running())
        comm_.Trace(ledComment->text());
    else
        platform::Dialogs().ShowMessage(QStringLiteral("Log file is not currently open."));
}
