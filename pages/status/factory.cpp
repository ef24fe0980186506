/*
 * Builds the manufacturer's settings page once in its constructor, with most controls tied to an
 * analyzer point through Bind, then hides everything except a notice. ActivatePage rebuilds the
 * scan list each time the page is entered, and the values that arrive drive the callbacks set in
 * the constructor. Two of those callbacks keep state: the stream choice is checked against the
 * last reported count, and the low-tape action boxes follow the reported alarm switch. ShowContent
 * and LockControls act on the page's direct children only, so the parent given to a widget decides
 * whether they reach it. The four buttons ask for confirmation before they do anything.
 */
#include "pages/status/factory.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "commands/commandnames.h"
#include "controls/Kadvtoolbutton.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcombobox.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "database/database.h"
#include "pages/common/pagehelpers.h"
#include "pages/common/portframe.h"
#include "pages/status/analogsupply.h"
#include "platform/dialogs.h"
#include "shell/securitychk.h"

using pagehost::Bind;

namespace {

constexpr int kSensorPort = 2;  // the analyzer's port 2: points 311 to 315
// The ids are positional and follow the field order of TfmAnalogSupply::Points. The same constants
// go to SetSupply in the constructor and into the scan list in ActivatePage, so a point changed
// here changes in both places.
const TfmAnalogSupply::Points kSupply1{1031, 1029, 1027, 1030, 1203};
const TfmAnalogSupply::Points kSupply2{1039, 1037, 1035, 1038, 1204};

// QWidget::font returns a copy, so the changed font has to be set back on the widget to take
// effect.
void SetBold(QWidget *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

// Makes the edit but places nothing: the caption is a separate label owned by the edit control,
// and the caller has to lay out both, through AddLabeled or by adding EditLabel and the edit one
// after the other.
TKLabeledEdit *LabeledEdit(QWidget *parent, const char *name, const QString &caption, TDbId id, TDataType type)
{
    auto *edit = Bind(new TKLabeledEdit(parent), QString::fromLatin1(name), id);
    edit->setAccessibleName(caption);
    edit->EditLabel()->setText(caption);
    edit->SetDataType(type);
    edit->setMaximumWidth(110);
    return edit;
}

// A labelled edit as a row of a form layout: its caption above it.
void AddLabeled(QGridLayout *grid, TKLabeledEdit *edit, int row, int column)
{
    // The layout starts without a parent; addLayout below hands it to the grid, which then owns
    // it.
    auto *cell = new QVBoxLayout;
    cell->setSpacing(1);
    cell->addWidget(edit->EditLabel());
    cell->addWidget(edit);
    grid->addLayout(cell, row, column);
}

// "stream 4", "streams 3 and 4", "streams 2, 3 and 4": streams first to last, 1-based.
QString StreamList(int first, int last)
{
    if (first == last)
        return QStringLiteral("stream %1").arg(first);
    // The loop stops before last, which the "and" then joins on: for 2 to 4 the list holds 2 and
    // 3, giving "streams 2, 3 and 4". first must not be greater than last, or the list stays empty
    // and the text makes no sense; cbStreamsChosen keeps to this because it calls only when the
    // count goes down.
    QStringList numbers;
    for (int s = first; s < last; ++s)
        numbers << QString::number(s);
    return QStringLiteral("streams %1 and %2").arg(numbers.join(QStringLiteral(", "))).arg(last);
}

// Only mrYes counts as consent; any other result of the dialog is taken as a refusal.
bool AskYes(const QString &text)
{
    return platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Warning, platform::mbYesNo) == platform::mrYes;
}

} // namespace

// Whether a widget is created on the page itself or inside a group box matters here: direct
// children are shown, hidden and locked one by one by ShowContent and LockControls, while those
// inside a group only follow their group.
TfraFactory::TfraFactory(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("fraFactory"));
    setAccessibleName(QStringLiteral("Factory"));

    Kcomment = new TKLabel(this);
    Kcomment->setObjectName(QStringLiteral("Kcomment"));
    Kcomment->setText(QStringLiteral(
        "Only authorized user can access this page, please contact Brenholt, Inc. for more informations."));
    Kcomment->setAccessibleName(Kcomment->text());
    Kcomment->setWordWrap(true);
    Kcomment->setMinimumWidth(640);  // on one line while the rest of the page is hidden
    SetBold(Kcomment);

    // Sensor
    Sensor = new QGroupBox(QStringLiteral("Sensor"), this);
    Sensor->setObjectName(QStringLiteral("Sensor"));
    auto *sensor = new QGridLayout(Sensor);
    edtSampleBoxCarSize = LabeledEdit(Sensor, "edtSampleBoxCarSize", QStringLiteral("Sample Box Car Size"), 386, dtInt);
    edtADCSampelRate = LabeledEdit(Sensor, "edtADCSampelRate", QStringLiteral("ADC Sample Rate"), 285, dtFloat);
    chkDiffEnable = Bind(new TKCheckBox(Sensor), QStringLiteral("chkDiffEnable"), 470);
    chkDiffEnable->setText(QStringLiteral("Differential Enable"));
    chkDiffEnable->setAccessibleName(chkDiffEnable->text());
    edtTargetDiodVolt = LabeledEdit(Sensor, "edtTargetDiodVolt", QStringLiteral("Target Diode Voltage"), 471, dtFloat);
    edtMaxDiodeCurrent = LabeledEdit(Sensor, "edtMaxDiodeCurrent", QStringLiteral("Max Diode Current"), 472, dtFloat);
    AddLabeled(sensor, edtSampleBoxCarSize, 0, 0);
    AddLabeled(sensor, edtADCSampelRate, 0, 1);
    sensor->addWidget(chkDiffEnable, 1, 0, 1, 2);
    AddLabeled(sensor, edtTargetDiodVolt, 2, 0);
    AddLabeled(sensor, edtMaxDiodeCurrent, 2, 1);

    // Sensor port: shown read-only (the page disables the frame at every activation).
    gbSerPort2 = new QGroupBox(QStringLiteral("Sensor Port (RS-485)"), this);
    gbSerPort2->setObjectName(QStringLiteral("gbSerPort2"));
    fraPortX = new TfraPort(gbSerPort2);
    fraPortX->BindPort(kSensorPort, true);
    fraPortX->setObjectName(QStringLiteral("fraPortX"));
    auto *port = new QVBoxLayout(gbSerPort2);
    port->addWidget(fraPortX);

    // Stream count and run counter
    cbStreams = Bind(new TKComboBox(this), QStringLiteral("cbStreams"), DataBase::kStreamsId);
    cbStreams->setAccessibleName(QStringLiteral("Streams"));
    // The order of the items carries meaning: the index is the number of streams less one, the
    // same scale as the reported value, so index 2 is "3-Streams".
    cbStreams->addItems({QStringLiteral("1-Stream"), QStringLiteral("2-Streams"), QStringLiteral("3-Streams"),
                         QStringLiteral("4-Streams")});
    // A readable report resets both the comparison base and the choice to fall back to, so a
    // choice the user made earlier is no longer remembered. Text that IntValue cannot read leaves
    // both as they were.
    cbStreams->OnDBPointValueChanged = [this](QObject *, const char *value, bool &) {
        if (const std::optional<int> v = pagehost::IntValue(value))
            reportedStreams_ = chosenStreams_ = *v;
    };
    // QComboBox::activated fires only for the user's own choice, not for setCurrentIndex, so
    // neither a reported value nor the step back after a refusal can bring up the question again.
    connect(cbStreams, &QComboBox::activated, this, [this](int index) { cbStreamsChosen(index); });
    lblStreams = new QLabel(QStringLiteral("Streams:"), this);
    lblStreams->setObjectName(QStringLiteral("lblStreams"));
    lblStreams->setBuddy(cbStreams);
    RunCounter = LabeledEdit(this, "RunCounter", QStringLiteral("Total Run Counter"), 29, dtInt);
    SetBold(RunCounter->EditLabel());

    // Analog supplies
    gbAnalogSupply = new QGroupBox(QStringLiteral("Analog Supply Calibration"), this);
    gbAnalogSupply->setObjectName(QStringLiteral("gbAnalogSupplyCalibration"));
    fmAnalogSupply1 = new TfmAnalogSupply(gbAnalogSupply);
    fmAnalogSupply1->setObjectName(QStringLiteral("fmAnalogSupply1"));
    fmAnalogSupply1->SetSupply(1, kSupply1);
    fmAnalogSupply2 = new TfmAnalogSupply(gbAnalogSupply);
    fmAnalogSupply2->setObjectName(QStringLiteral("fmAnalogSupply2"));
    fmAnalogSupply2->SetSupply(2, kSupply2);
    auto *supplies = new QVBoxLayout(gbAnalogSupply);
    supplies->addWidget(fmAnalogSupply1);
    supplies->addWidget(fmAnalogSupply2);

    // Low tape alarm and its actions
    gbTapeAlarm = new QGroupBox(QStringLiteral("Tape Alarm"), this);
    gbTapeAlarm->setObjectName(QStringLiteral("gbTapeAlarm"));
    auto *tape = new QVBoxLayout(gbTapeAlarm);
    LowTape = Bind(new TKCheckBox(gbTapeAlarm), QStringLiteral("LowTape"), kLowTapeId);
    LowTape->setText(QStringLiteral("Low Tape"));
    LowTape->setAccessibleName(LowTape->text());
    // Only the user's click writes; a reported value that flips the box writes nothing.
    connect(LowTape, &QCheckBox::clicked, this, [this] { LowTapeClick(); });
    // The action boxes are locked from here, on the value the analyzer reports, and not from the
    // click, so they follow the state of the unit and not just that of the box.
    LowTape->OnDBPointValueChanged = [this](QObject *, const char *value, bool &) { LowTapeDBPointValueChanged(value); };
    tape->addWidget(LowTape);
    auto *actions = new QGroupBox(QStringLiteral("Actions"), gbTapeAlarm);
    actions->setObjectName(QStringLiteral("gbLowTapeActions"));
    auto *actionGrid = new QGridLayout(actions);
    actionGrid->addWidget(new QLabel(QStringLiteral("Relays"), actions), 0, 0, 1, 8);
    actionGrid->addWidget(new QLabel(QStringLiteral("Solenoids"), actions), 2, 0, 1, 8);
    // One loop builds both rows: k 0 to 5 are relays 1 to 6, and k 6 to 13 are solenoids 1 to 8,
    // so k = 6 gives number 1 and k = 13 gives number 8. The headings take grid rows 0 and 2, the
    // boxes rows 1 and 3.
    for (int k = 0; k < 14; ++k) {
        const bool relay = k < 6;
        const int number = relay ? k + 1 : k - 5;
        const QString name = QStringLiteral("%1%2").arg(relay ? QStringLiteral("ckLowTapR") : QStringLiteral("ckLowTapS")).arg(number);
        TKCheckBox *box = Bind(new TKCheckBox(actions), name, kLowTapeActionsId);
        box->setText(QString::number(number));
        box->setAccessibleName(QStringLiteral("Low Tape %1 %2").arg(relay ? QStringLiteral("Relay") : QStringLiteral("Solenoid")).arg(number));
        // All the boxes share one point and differ only in the bit they watch. Relays use their
        // own k, while solenoids add 2 to step over bits 6 and 7: k = 6 watches bit 8 and k = 13
        // bit 15. A wrong offset would tie a box to another output's bit.
        box->WatchBitNumber = static_cast<TBitNum>(bnBit0 + (relay ? k : k + 2));
        LowTapeActions[static_cast<size_t>(k)] = box;
        actionGrid->addWidget(box, relay ? 1 : 3, relay ? k : k - 6);
    }
    tape->addWidget(actions);

    // Colour card
    txtColorCardMV = LabeledEdit(this, "txtColorCardMV", QStringLiteral("Colour Card Cal. Voltage Difference (mV)"), 1688, dtFloat);
    txtColorCardPDG = LabeledEdit(this, "txtColorCardPDG", QStringLiteral("Colour Card Peak Detect Gain"), 1689, dtFloat);

    // The page's member of the stream-count display.
    lblStream2 = Bind(new TKLabel(this), QStringLiteral("lblStream2"), DataBase::kStreamsId);
    lblStream2->setText(QStringLiteral("Stream 2"));
    lblStream2->setAccessibleName(QStringLiteral("Stream count"));
    lblStream2->OnDBPointValueChanged = [](QObject *, const char *value, bool &doDefault) {
        pagehost::ShowStreamCount(value, doDefault);
    };

    // The manufacturer's actions
    struct Action {
        // A reference to the page's own pointer member, so the assignment in the loop below fills
        // that member and not a copy in the table.
        TKAdvToolButton *&button;
        const char *name;
        const char *caption;
        void (TfraFactory::*handler)();
    };
    // Captions and handlers tell what a button does, object names less so: butWriteConfigFlash
    // carries the reset caption and runs butResetDefaultConfig, which sends the
    // default-configuration command.
    const Action buttons[] = {
        {butWriteConfigFlash, "butWriteConfigFlash", "Reset to default Config.", &TfraFactory::butResetDefaultConfig},
        {btnWipe, "btnWipe", "Wipe Archive", &TfraFactory::btnWipeClick},
        {btnWipeLog, "btnWipeLog", "Wipe Event Log", &TfraFactory::btnWipeLogClick},
        {btnResetPw, "btnResetPw", "Reset Password", &TfraFactory::btnResetPwClick},
    };
    auto *buttonRow = new QHBoxLayout;
    for (const Action &a : buttons) {
        a.button = new TKAdvToolButton(this);
        a.button->setObjectName(QString::fromLatin1(a.name));
        a.button->setText(QString::fromLatin1(a.caption));
        a.button->setAccessibleName(a.button->text());
        a.button->setToolTip(QStringLiteral("For the manufacturer's use only."));
        a.button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        a.button->setMinimumWidth(140);
        // Copied out of the table because the table is local to the constructor, while the lambda
        // runs long after it has returned. Capturing the table entry by reference would leave the
        // click with a dangling reference.
        const auto handler = a.handler;
        connect(a.button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
        buttonRow->addWidget(a.button);
    }
    buttonRow->addStretch();

    auto *grid = new QGridLayout(this);
    grid->addWidget(Kcomment, 0, 0, 1, 3);
    auto *left = new QVBoxLayout;
    left->addWidget(Sensor);
    left->addWidget(gbSerPort2);
    auto *streams = new QHBoxLayout;
    streams->addWidget(lblStreams);
    streams->addWidget(cbStreams);
    streams->addStretch();
    left->addLayout(streams);
    left->addWidget(RunCounter->EditLabel());
    left->addWidget(RunCounter);
    left->addStretch();
    grid->addLayout(left, 1, 0);
    grid->addWidget(gbAnalogSupply, 1, 1, Qt::AlignTop);
    auto *right = new QVBoxLayout;
    right->addWidget(gbTapeAlarm);
    right->addWidget(txtColorCardMV->EditLabel());
    right->addWidget(txtColorCardMV);
    right->addWidget(txtColorCardPDG->EditLabel());
    right->addWidget(txtColorCardPDG);
    right->addWidget(lblStream2);
    right->addStretch();
    grid->addLayout(right, 1, 2);
    grid->addLayout(buttonRow, 2, 0, 1, 3);
    // Row 3 and column 3 hold nothing; giving them the stretch lets them take the spare space, so
    // the content stays together at the top left.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(3, 1);

    // Has to come after the last widget is created, since it can hide only the children that exist
    // by then.
    ShowContent(false);
}

// The list is emptied, filled and only then handed over with SetPage, so the page number goes with
// a complete list. A control added to this page needs its point listed here as well as in its Bind
// call.
void TfraFactory::ActivatePage()
{
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    scan.Clear();
    for (int id : {386, 285, 470, 471, 472, 311, 312, 313, 314, 315, 29})
        scan.AddPoint(id);
    // Repeated at each activation. The frame sits inside gbSerPort2, and unlocking the page
    // enables only that group box; Qt keeps a child that was disabled on its own disabled when its
    // parent is enabled.
    fraPortX->setEnabled(false);
    scan.AddPoint(DataBase::kStreamsId);
    for (const TfmAnalogSupply::Points &p : {kSupply1, kSupply2})
        for (TDbId id : {p.outputVoltage, p.outputRaw, p.bypassVoltage, p.bypassPosition, p.description})
            scan.AddPoint(id);
    // The action boxes' point is listed too: the database takes a page's posted values only
    // for the points of its scan list, so without it the toolbar's write would drop them.
    for (int id : {kLowTapeId, kLowTapeActionsId, 1688, 1689})
        scan.AddPoint(id);
    // The page number is what LowTapeClick compares with before it writes, so both must use
    // kScanPage.
    scan.SetPage(kScanPage, false, true);
}

void TfraFactory::ShowContent(bool show)
{
    // Sets every direct child alike first; the lines after it then correct the exceptions. In the
    // other order the loop would undo them, showing the notice beside the content and bringing up
    // lblStream2.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setVisible(show);
    Kcomment->setEnabled(!show);
    Kcomment->setVisible(!show);
    lblStream2->setVisible(false);
}

// Takes in the group boxes too, so locking the page also blocks what is inside them. Unlocking
// gives the inner controls back as they were, for instance action boxes that the low-tape alarm
// had disabled.
void TfraFactory::LockControls(bool lock)
{
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setEnabled(!lock);
}

void TfraFactory::LowTapeClick()
{
    // A click while another scan page is current flips the box but writes nothing. By the time
    // clicked fires, isChecked already gives the new state, so that is the value to send.
    if (pagehost::CurrentScanPage() == kScanPage)
        pagehost::WriteSinglePoint(static_cast<int16_t>(kLowTapeId), LowTape->isChecked() ? "True" : "False");
}

void TfraFactory::LowTapeDBPointValueChanged(const char *value)
{
    // A null value is read as empty text before the comparison. Only an exact match with the box's
    // TrueValue locks the action boxes; any other text unlocks them.
    const bool enabled = QString::fromUtf8(value ? value : "") == LowTape->TrueValue;
    for (TKCheckBox *box : LowTapeActions)
        box->setEnabled(!enabled);
}

void TfraFactory::cbStreamsChosen(int index)
{
    // With no report yet there is nothing to compare with, and an equal or higher count drops
    // nothing, so both are taken without asking. The comparison is with the reported count, not
    // the last choice: with 4 streams reported, going from a chosen 2 up to 3 still asks.
    if (reportedStreams_ < 0 || index >= reportedStreams_) {
        chosenStreams_ = index;
        return;
    }
    // Stored values are streams less one, the text counts from 1. With 3 reported and index 1
    // chosen it reads "from 4 to 2" and names streams 3 and 4, from index + 2 to reportedStreams_
    // + 1.
    QString text = QStringLiteral("Lowering the number of streams from %1 to %2 drops the sequencer entries of %3 "
                                  "when the configuration is written.")
                       .arg(reportedStreams_ + 1)
                       .arg(index + 1)
                       .arg(StreamList(index + 2, reportedStreams_ + 1));
    if (index == 0)
        text += QStringLiteral(" The timers then keep only the runs of stream 1.");
    // Nothing is written here; a yes only records the choice. A refusal returns to the last
    // accepted choice, which may differ from the reported count if the user had already agreed to
    // a lower one.
    if (AskYes(text + QStringLiteral("\n\nContinue?")))
        chosenStreams_ = index;
    else
        cbStreams->setCurrentIndex(chosenStreams_);
}

// Sends only the command that sets the defaults; as the question says, keeping them takes a
// separate write to flash by the user.
void TfraFactory::butResetDefaultConfig()
{
    if (AskYes(QStringLiteral("Are you sure you want to reset the configuration on the unit?\n"
                              "If YES, please Write Configuration to Flash if you want to keep these changes.")))
        pagehost::RunCommand(cmdname::SetDefaultConfig);
}

void TfraFactory::btnWipeClick()
{
    if (AskYes(QStringLiteral("This erases the archive in the unit: every record of its data logs is lost.\n\nContinue?")))
        pagehost::RunCommand(cmdname::WipeAL);
}

void TfraFactory::btnWipeLogClick()
{
    if (AskYes(QStringLiteral("This erases the event log in the unit: every event it holds is lost.\n\nContinue?")))
        pagehost::RunCommand(cmdname::WipeLog);
}

// Unlike the other three buttons this sends no command to the unit but goes through SecurityChk.
// Success is silent; a false result covers both causes the message names, so the text cannot tell
// which one applied.
void TfraFactory::btnResetPwClick()
{
    if (!AskYes(QStringLiteral("This will reset the \"Update Mode\" Password to the factory default setting.\n\nContinue?")))
        return;
    SecurityChk *security = SecurityChk::Instance();
    if (!security->ResetPassword())
        platform::Dialogs().MessageDlg(
            QStringLiteral("The \"Update Mode\" password was not reset: \"Passw.dat\" could not be written in the "
                           "folder \"%1\", or no factory-default password is set up.")
                .arg(security->GetDataFolder()),
            platform::MsgDlgType::Error, platform::mbOK);
}

// Registers only a function that builds the page; the page itself is created when the registry
// calls it, with the owner passed in then.
void InstallFactoryPage()
{
    SetPageFactory(page::Factory, [](QWidget *owner) -> QWidget * { return new TfraFactory(owner); });
}
