/*
 * Shows and edits the analyzer-wide settings: identification, versions, bypass timeout, tape
 * measures, display decimals and the global alarms. Most controls are bound to database points and
 * are filled by reports, while handlers adapt values that need another form on screen. The tape
 * part is the most coupled: unit, capstan diameter, length per pulse and pulse count together give
 * the stain width, and a unit chosen by the user converts values where a reported unit only
 * relabels them. The constructor builds all the groups before a report can be handled, and
 * ActivatePage sets the scan list and then lets the action boxes write.
 */
#include "pages/config/analyzerglobal.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/Kcheckbox.h"
#include "controls/Kedit.h"
#include "controls/Klabel.h"
#include "controls/Klabelededit.h"
#include "database/database.h"
#include "pages/common/pagehelpers.h"
#include "pages/config/configpage.h"
#include "platform/convert.h"
#include "platform/dialogs.h"

using namespace configpage;

namespace {

// Ids that the tape code shares. 516 and 520 are each carried by two edits, one bound to the point
// and one only for typing.
enum : TDbId {
    kUnitPoint = 85,
    kAdvanceLength = 516,
    kAdvancePulses = 517,
    kTapeRemain = 520,
};

// One alarm row as data: BuildAlarms turns each entry into an enable box, an optional limit edit
// and fourteen action boxes. With a null limitName the limit id and type are not used.
struct AlarmDef {
    const char *caption;
    const char *enableName;
    TDbId enableId;
    const char *limitName;  // nullptr: no limit
    TDbId limitId;
    TDataType limitType;
    TDbId actionsId;
    const char *relayPrefix;     // relay box i is relayPrefix + i
    const char *solenoidPrefix;  // solenoid box i is solenoidPrefix + i
};

// The position in this table is also the index into Alarms and sets the grid row. The enable name
// doubles as the key for Alarm(), so renaming "TapeLength" would break the unit conversion.
const AlarmDef kAlarms[] = {
    {"RTC Battery", "ckAlarmBatt", 11, nullptr, 0, dtText, 13, "ckAlmBattR", "ckAlmBattS"},
    {"HighTemp. (Degree C)", "ckAlarmSensorTemp", 14, "edAlarmSensorTempLimit", 15, dtFloat, 16, "ckAlmSensorTempR",
     "ckAlmSensorTempS"},
    {"Sensor LED Current (mA)", "ckAlarmSensorCurrent", 17, "edAlarmSensorCurrentLimit", 18, dtPosFloat, 19,
     "ckAlmSensorCurrR", "ckAlmSensorCurrS"},
    {"Max Tape Adv. (s)", "chkMaxTapAdv", 113, "MaxTapAdvLimit", 157, dtFloat, 180, "ckMaxTapAdvR", "ckMaxTapAdvS"},
    {"Sensor Comm.", "SensorComm", 461, nullptr, 0, dtText, 462, "ckSenComR", "ckSenComS"},
    {"Tape Length Remaining (feet)", "TapeLength", 513, "TapeLengthAlarm", 514, dtFloat, 515, "ckTapLenR", "ckTapLenS"},
    {"Tape Movement", "Pluse", 142, nullptr, 0, dtText, 147, "ckTapMovR", "ckTapMovS"},
    {"Low Temp. (Degree C)", "LowTemp", 3, "LowTempLimit", 302, dtFloat, 303, "LowTempAction", "LowTempS"},
    {"Sensor Calibration", "SensorCal", 537, nullptr, 0, dtText, 538, "SensorCalR", "SensorCalS"},
    {"Bypasss", "chkBypassAlarm", 603, nullptr, 0, dtText, 604, "chkBypassR", "chkBypassS"},
    {"AC Power", "chkACPower", 1439, nullptr, 0, dtText, 1440, "chkACPowerR", "chkACPowerS"},
    {"DC Power", "chkDCPower", 1441, nullptr, 0, dtText, 1442, "chkDCPowerR", "chkDCPowerS"},
    {"Low Tape", "LowTape", 511, nullptr, 0, dtText, 512, "ckLowTapR", "ckLowTapS"},
};
// Index of the "LowTape" entry above, counted from 0. It has to be adjusted when entries are
// inserted before it or reordered.
constexpr int kLowTapeRow = 12;

// Action box k of a row (0-5 relays, 6-13 solenoids) watches this bit.
int ActionBit(int k)
{
    // Bits 6 and 7 are skipped: the last relay, k = 5, has bit 5, the first solenoid, k = 6, has
    // bit 8 and the last, k = 13, has bit 15.
    return k < 6 ? k : k + 2;
}

// The general float-to-text conversion of a value held as a 32-bit float.
QString SingleText(double value)
{
    // Narrowing first drops digits that a float could not hold, so they do not reach the text.
    return platform::FloatToStr(static_cast<float>(value));
}

// A fixed number of decimals, '.' as the decimal point.
QString Fixed(double value, int decimals)
{
    // Trailing zeros are kept: 63.5 with four decimals becomes "63.5000".
    return QString::number(static_cast<float>(value), 'f', decimals);
}

// The visible label keeps the caption's padding, while the accessible name is trimmed. As in
// AddRow, the label still has to be placed by the caller.
TKLabeledEdit *LabeledEdit(QWidget *parent, const char *name, const QString &caption, TDbId id)
{
    auto *edit = Named(Bind(new TKLabeledEdit(parent), id), name, caption.trimmed());
    edit->EditLabel()->setText(caption);
    return edit;
}

TKCheckBox *CheckBox(QWidget *parent, const char *name, const QString &caption, TDbId id)
{
    auto *box = Named(Bind(new TKCheckBox(parent), id), name, caption);
    box->setText(caption);
    return box;
}

void AddRow(QFormLayout *form, TKLabeledEdit *edit)
{
    form->addRow(edit->EditLabel(), edit);
}

} // namespace

// Makes the site, version, bypass and display groups itself and leaves the others to the Build
// methods, then nests them in layouts. BuildAlarms has to run before a tape unit is reported or
// switched, because it sets the tapeLengthEnable_ pointer used then.
TfraAnalyzerGlobal::TfraAnalyzerGlobal(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("fraAnalyzerGlobal"));
    setAccessibleName(QStringLiteral("Global"));

    auto *site = new QGroupBox(QStringLiteral("Site Identification"), this);
    auto *siteForm = new QFormLayout(site);
    ledId = LabeledEdit(site, "ledId", QStringLiteral("Id:"), 0);
    ledSite = LabeledEdit(site, "ledSite", QStringLiteral("Site:"), 1);
    ledLocation = LabeledEdit(site, "ledLocation", QStringLiteral("Location:"), 2);
    for (TKLabeledEdit *e : {ledId, ledSite, ledLocation}) {
        e->setMaxLength(19);
        // The edit is made wide enough for 16 characters although 19 are accepted, so the longest
        // texts scroll.
        e->setMinimumWidth(WidthForCharacters(e, 16));
        AddRow(siteForm, e);
    }

    auto *version = new QGroupBox(QStringLiteral("Version"), this);
    auto *versionForm = new QFormLayout(version);
    FirmwareVersion = LabeledEdit(version, "FirmwareVersion", QStringLiteral("Firmware:"), 507);
    RosettaVer = LabeledEdit(version, "RosettaVer", QStringLiteral("Rosetta:"), 500);
    SensorMVer = LabeledEdit(version, "SensorMVer", QStringLiteral("Sensor:"), 328);
    for (TKLabeledEdit *e : {FirmwareVersion, RosettaVer, SensorMVer}) {
        e->setReadOnly(true);
        AddRow(versionForm, e);
        // Shown as eight upper-case hexadecimal digits of the number's low 32 bits.
        e->OnDBPointValueChanged = [e](QObject *, const char *value, bool &doDefault) {
            // A reported 43981 is shown as "0000ABCD". Clearing doDefault afterwards keeps the
            // control from putting the decimal text back.
            e->setText(QStringLiteral("%1").arg(LeadingUInt32(value), 8, 16, QLatin1Char('0')).toUpper());
            doDefault = false;
        };
    }

    auto *bypass = new QGroupBox(QStringLiteral("Bypass Timeout"), this);
    auto *bypassForm = new QFormLayout(bypass);
    chkBypassTimeout = CheckBox(bypass, "chkBypassTimeout", QStringLiteral("Enable"), 277);
    bypassForm->addRow(chkBypassTimeout);
    edtBypassTimeoutActions = Named(Bind(new TKEdit(bypass), 284), "edtBypassTimeoutActions",
                                    QStringLiteral("Bypass Timeout (s)"));
    edtBypassTimeoutActions->SetDataType(dtFloat);
    bypassForm->addRow(Caption(QStringLiteral("Bypass Timeout (s)"), edtBypassTimeoutActions, bypass),
                       edtBypassTimeoutActions);
    // The point holds milliseconds; the page shows seconds (the database converts back).
    edtBypassTimeoutActions->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        // With an empty value there is nothing to convert, and the control's own handling goes
        // ahead.
        if (!*value)
            return;
        // A reported "1500" is shown as 1.5.
        edtBypassTimeoutActions->setText(SingleText(platform::StrToFloat(QString::fromUtf8(value)) * 0.001));
        doDefault = false;
    };

    Streams = Named(Bind(new TKLabel(this), DataBase::kStreamsId), "Streams", QStringLiteral("Stream 2"));
    Streams->setText(QStringLiteral("Stream 2"));
    Streams->hide();
    Streams->OnDBPointValueChanged = [](QObject *, const char *value, bool &doDefault) {
        pagehost::ShowStreamCount(value, doDefault);
    };

    // The alarms with the tape and display settings under them; the site, general, version
    // and bypass settings in a column beside them. So the page fits the window at its opening size.
    auto *side = new QVBoxLayout;
    side->addWidget(site);
    side->addWidget(BuildGeneral());
    side->addWidget(version);
    side->addWidget(bypass);
    side->addStretch();
    auto *under = new QHBoxLayout;
    under->addWidget(BuildTape());
    auto *decimals = new QGroupBox(QStringLiteral("Display"), this);
    auto *decimalsForm = new QFormLayout(decimals);
    cbDispPlace = Named(new QComboBox(decimals), "cbDispPlace",
                        QStringLiteral("Analysis Result Display Decimal Place (GUI Only):"));
    // The items run from 0 without a gap, so an item's index is the number of decimals. Reading
    // and storing the setting both use the index directly.
    cbDispPlace->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("4")});
    decimalsForm->addRow(Caption(QStringLiteral("Analysis Result Display Decimal Place (GUI Only):"), cbDispPlace,
                                 decimals),
                         cbDispPlace);
    // The activated signal is sent for a choice by the user and not for setCurrentIndex, so
    // loading the stored setting in ActivatePage does not write it again.
    connect(cbDispPlace, &QComboBox::activated, this, [this] { cbDispPlaceSelect(); });
    auto *display = new QVBoxLayout;
    display->addWidget(decimals);
    display->addWidget(BuildAutoTempCal());
    display->addStretch();
    under->addLayout(display);

    under->setAlignment(Qt::AlignTop);
    auto *main = new QVBoxLayout;
    main->addWidget(BuildAlarms());
    main->addLayout(under);
    main->addStretch();
    auto *top = new QHBoxLayout(this);
    top->addLayout(main, 1);
    top->addLayout(side);
}

QGroupBox *TfraAnalyzerGlobal::BuildGeneral()
{
    auto *general = new QGroupBox(QStringLiteral("General"), this);
    auto *form = new QFormLayout(general);
    LivePPM = CheckBox(general, "LivePPM", QStringLiteral("Live PPM Enable"), 488);
    LivemVEnable = CheckBox(general, "LivemVEnable", QStringLiteral("Live mV Enable"), 508);
    BacklighLock = CheckBox(general, "BacklighLock", QStringLiteral("Backlight Lock On"), 67);
    for (TKCheckBox *box : {LivePPM, LivemVEnable, BacklighLock})
        form->addRow(box);
    TrendFilterLength = LabeledEdit(general, "TrendFilterLength", QStringLiteral("Trend Filter Length"), 34);
    TrendFilterLength->SetDataType(dtFloat);
    // Turns on the control's range check with the limits set in the next two lines. The clamp in
    // the handler below repeats the upper limit as a literal 10, so both have to change together.
    TrendFilterLength->SetRangeEdit(true);
    TrendFilterLength->RangeLow = 1;
    TrendFilterLength->RangeHigh = 10;
    AddRow(form, TrendFilterLength);
    // A typed value above the range is clamped at once; below it is left to the range check
    // on exit. A value the analyzer reports is shown as it is (never clamped and written back).
    connect(TrendFilterLength, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Typing "12" turns into "10" at once, while "0.5" is left alone because it may be the
        // start of a longer entry. Since setText does not send textEdited, the replacement does
        // not call this handler again.
        if (static_cast<float>(LeadingFloat(text.toUtf8().constData())) > 10)
            TrendFilterLength->setText(QStringLiteral("10"));
    });
    ledPurgeTime = LabeledEdit(general, "ledPurgeTime", QStringLiteral("Purge Time (s)"), 10);
    ledPurgeTime->SetDataType(dtPosInt);
    AddRow(form, ledPurgeTime);
    return general;
}

// Builds the tape group row by row; row++ stands on the last widget of a line. Three of its edits
// feed one another: the diameter gives the length per pulse, and that times the pulse count gives
// the stain width.
QGroupBox *TfraAnalyzerGlobal::BuildTape()
{
    auto *tape = new QGroupBox(QStringLiteral("Tape"), this);
    auto *grid = new QGridLayout(tape);
    int row = 0;

    // Radio buttons with the same parent exclude each other, so selecting one clears the other and
    // both send toggled. The handlers react only to the one that was switched on.
    rdImperial = Named(new QRadioButton(QStringLiteral("Imperial (feet)"), tape), "rdImperial",
                       QStringLiteral("Imperial (feet)"));
    rdMetric = Named(new QRadioButton(QStringLiteral("Metric (meter)"), tape), "rdMetric",
                     QStringLiteral("Metric (meter)"));
    // Set before the signals are connected. Otherwise the unit switch would run here, while the
    // edits it works on do not exist yet.
    rdImperial->setChecked(true);
    grid->addWidget(rdImperial, row, 0);
    grid->addWidget(rdMetric, row++, 1);
    // The conversions run when the user selects the other unit; a unit reported by the
    // analyzer only selects the button (the values on display are already in its unit).
    connect(rdMetric, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !unitFromReport_)
            Guard("Unit switch", [this] { rdMetricClick(); });
    });
    connect(rdImperial, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !unitFromReport_)
            Guard("Unit switch", [this] { rdImperialClick(); });
    });

    // Holds a typed diameter that is not stored as such. Accept turns it into the length per pulse
    // and puts that into AdvanceLength.
    CapstanDiameter = Named(new TKEdit(tape), "CapstanDiameter", QStringLiteral("Capstan Diameter"));
    CapstanDiameter->DbId = kAdvanceLength;  // carries the id but is never registered
    CapstanDiameter->SetDataType(dtFloat);
    CapstanLabel = Caption(QStringLiteral("Capstan Diameter (inches)"), CapstanDiameter, tape);
    CapstanLabel->setObjectName(QStringLiteral("lblCapstanDiameter"));
    btnSWPAccept = Named(new QPushButton(QStringLiteral("Accept"), tape), "btnSWPAccept",
                         QStringLiteral("Accept capstan diameter"));
    grid->addWidget(CapstanLabel, row, 0);
    grid->addWidget(CapstanDiameter, row, 1);
    grid->addWidget(btnSWPAccept, row++, 2);

    AdvancePulses = LabeledEdit(tape, "AdvancePulses", QStringLiteral("Stain Width In Pulses"), kAdvancePulses);
    AdvancePulses->SetDataType(dtInt);
    btnAccept2 = Named(new QPushButton(QStringLiteral("Accept"), tape), "btnAccept2",
                       QStringLiteral("Accept stain width in pulses"));
    grid->addWidget(AdvancePulses->EditLabel(), row, 0);
    grid->addWidget(AdvancePulses, row, 1);
    grid->addWidget(btnAccept2, row++, 2);
    // Both Accept buttons run the same computation, because the stain width depends on the
    // diameter as well as on the pulse count.
    for (QPushButton *b : {btnSWPAccept, btnAccept2})
        connect(b, &QPushButton::clicked, this, [this] { Guard("Accept", [this] { btnSWPAcceptClick(); }); });

    // A plain line edit without a point: its text is always computed here from the length per
    // pulse and the pulses.
    StainWidth = Named(new QLineEdit(tape), "StainWidth", QStringLiteral("Stain Width"));
    StainWidth->setReadOnly(true);
    grid->addWidget(Caption(QStringLiteral("Stain Width"), StainWidth, tape), row, 0);
    grid->addWidget(StainWidth, row++, 1);

    AdvanceLength = LabeledEdit(tape, "AdvanceLength", QStringLiteral("Stain Width per Pulse "), kAdvanceLength);
    AdvanceLength->SetDataType(dtFloat);
    AdvanceLength->hide();
    AdvanceLength->EditLabel()->hide();
    // The handlers of the two factors mirror each other: each takes its own factor from the
    // incoming value, as its edit may still hold the old text, and the other factor from the other
    // edit. doDefault is left alone, so the edit still shows the value.
    AdvanceLength->OnDBPointValueChanged = [this](QObject *, const char *value, bool &) {
        ShowStainWidth(LeadingFloat(value), AdvancePulses->text());
    };
    AdvancePulses->OnDBPointValueChanged = [this](QObject *, const char *value, bool &) {
        ShowStainWidth(LeadingFloat(value), AdvanceLength->text());
    };

    // A hidden edit that receives the tape unit from the analyzer, 0 for imperial and anything
    // else for metric. SwitchUnit puts the user's choice into the same edit.
    edtTapeMeasurementUnits = Named(Bind(new TKEdit(tape), kUnitPoint), "edtTapeMeasurementUnits",
                                    QStringLiteral("tm"));
    edtTapeMeasurementUnits->hide();
    edtTapeMeasurementUnits->OnDBPointValueChanged = [this](QObject *, const char *value, bool &) {
        SelectUnit(LeadingUInt32(value) != 0);
    };

    labTapeRemain = LabeledEdit(tape, "labTapeRemain", QStringLiteral("Tape Remaining"), kTapeRemain);
    labTapeRemain->setReadOnly(true);
    grid->addWidget(labTapeRemain->EditLabel(), row, 0);
    grid->addWidget(labTapeRemain, row++, 1);

    edtTapeLengthResetor = Named(new TKEdit(tape), "edtTapeLengthResetor", QStringLiteral("Tape Length Reset"));
    edtTapeLengthResetor->DbId = kTapeRemain;  // carries the id but is never registered
    edtTapeLengthResetor->SetDataType(dtFloat);
    // Only a starting text; nothing is written until the Accept button beside it is clicked.
    edtTapeLengthResetor->setText(QStringLiteral("330"));
    btnTapeReset = Named(new QPushButton(QStringLiteral("Accept"), tape), "btnTapeReset",
                         QStringLiteral("Accept tape length reset"));
    connect(btnTapeReset, &QPushButton::clicked, this, [this] { Guard("Tape length reset", [this] { btnTapeResetClick(); }); });
    grid->addWidget(Caption(QStringLiteral("Tape Length Reset"), edtTapeLengthResetor, tape), row, 0);
    grid->addWidget(edtTapeLengthResetor, row, 1);
    grid->addWidget(btnTapeReset, row++, 2);
    return tape;
}

QGroupBox *TfraAnalyzerGlobal::BuildAutoTempCal()
{
    // Bound and scanned, but the form never shows the group.
    auto *group = new QGroupBox(QStringLiteral("Auto Temp. Cal."), this);
    group->setObjectName(QStringLiteral("grpAutoTempCal"));
    auto *form = new QFormLayout(group);
    form->addRow(CheckBox(group, "chkAutoTempCal", QStringLiteral("Enable"), 1433));
    auto *deviation = Named(Bind(new TKEdit(group), 1434), "edAutoTempCalDeviation", QStringLiteral("Deviation"));
    deviation->SetDataType(dtFloat);
    form->addRow(Caption(QStringLiteral("Deviation"), deviation, group), deviation);
    auto *triggers = Named(Bind(new TKLabel(group), 1435), "lblAutoTempCalTriggers", QStringLiteral("Triggers"));
    form->addRow(triggers);
    group->hide();
    return group;
}

// Builds one grid row per table entry and connects it. Enable boxes and action boxes write to the
// analyzer as soon as they are clicked on the active page, whereas a limit edit gets no write
// handler here.
QGroupBox *TfraAnalyzerGlobal::BuildAlarms()
{
    auto *group = new QGroupBox(QStringLiteral("Global Alarms"), this);
    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(2);
    grid->addWidget(new QLabel(QStringLiteral("Enabled"), group), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Limit"), group), 0, 1);
    auto *actions = new QLabel(QStringLiteral("Actions"), group);
    actions->setAlignment(Qt::AlignCenter);
    grid->addWidget(actions, 0, 2, 1, 15);
    grid->addWidget(new QLabel(QStringLiteral("Relays"), group), 1, 2, 1, 6);
    grid->addWidget(new QLabel(QStringLiteral("Solenoids"), group), 1, 9, 1, 8);
    // Column 8 holds no widget and separates the relays in columns 2 to 7 from the solenoids in 9
    // to 16.
    grid->setColumnMinimumWidth(8, 10);

    // Sized once, before the loop takes references to its rows: growing the vector inside the loop
    // could move the rows and leave those references dangling.
    Alarms.resize(std::size(kAlarms));
    for (int r = 0; r < static_cast<int>(std::size(kAlarms)); ++r) {
        const AlarmDef &def = kAlarms[r];
        AlarmRow &row = Alarms[r];
        // Two heading rows come first.
        const int gridRow = r + 2;
        row.enable = CheckBox(group, def.enableName, QString::fromLatin1(def.caption), def.enableId);
        grid->addWidget(row.enable, gridRow, 0);
        if (def.limitName) {
            row.limit = Named(Bind(new TKEdit(group), def.limitId), def.limitName,
                              QStringLiteral("%1 limit").arg(QString::fromLatin1(def.caption)));
            row.limit->SetDataType(def.limitType);
            row.limit->setMinimumWidth(WidthForCharacters(row.limit, 6));
            row.limit->setMaximumWidth(WidthForCharacters(row.limit, 9));
            grid->addWidget(row.limit, gridRow, 1);
        }
        for (int k = 0; k < 14; ++k) {
            const bool relay = k < 6;
            const int number = relay ? k + 1 : k - 5;
            // Box numbers restart at 1 for the solenoids: for the battery row k = 0 gives
            // "ckAlmBattR1" and k = 6 gives "ckAlmBattS1".
            const QByteArray name = QByteArray(relay ? def.relayPrefix : def.solenoidPrefix) + QByteArray::number(number);
            auto *box = CheckBox(group, name.constData(), QString::number(number), def.actionsId);
            // CheckBox has used the bare number as the accessible name. It is replaced with alarm,
            // kind and number, since the same numbers recur in every row.
            box->setAccessibleName(QStringLiteral("%1 %2 %3")
                                       .arg(QString::fromLatin1(def.caption), relay ? QStringLiteral("Relay") : QStringLiteral("Solenoid"))
                                       .arg(number));
            box->WatchBitNumber = static_cast<TBitNum>(bnBit0 + ActionBit(k));
            row.actions[k] = box;
            grid->addWidget(box, gridRow, relay ? 2 + k : 3 + k);
            connect(box, &KBitCheckBox::Click, this, [this, box] {
                // An action box writes its own bit at once once the page has been shown.
                if (loading_ || CurrentScanPage() != kScanPage)
                    return;
                // Undoes the addition of bnBit0 made when the box was set up, giving the plain bit
                // position from 0 to 15.
                const int bit = box->WatchBitNumber - bnBit0;
                Guard("Alarm action write", [box, bit] {
                    // The changed bit is put into the point's text in the database first, because
                    // the write that follows is given no text of its own.
                    DataBase::Instance()->SetPointText(box->DbId, BitText(bit, box->isChecked(), 16));
                    WriteSinglePoint(static_cast<int16_t>(box->DbId), nullptr);
                });
            });
        }
        // The pointer is copied so that the handlers capture it by value; the reference named row
        // ends with this pass of the loop.
        TKCheckBox *enable = row.enable;
        connect(enable, &KBitCheckBox::Click, this, [enable] {
            if (CurrentScanPage() == kScanPage)
                WriteSinglePoint(static_cast<int16_t>(enable->DbId), enable->isChecked() ? "True" : "False");
        });
        // This row is created like the others but is neither visible nor usable. Leaving the loop
        // body early also skips the handler below, which would enable its boxes again when the
        // alarm is reported as off.
        if (r == kLowTapeRow) {
            enable->hide();
            enable->setEnabled(false);
            for (TKCheckBox *box : row.actions) {
                box->hide();
                box->setEnabled(false);
            }
            continue;
        }
        // An enabled alarm's actions are locked; they follow the enable value as reported.
        enable->OnDBPointValueChanged = [this, r](QObject *, const char *value, bool &) {
            // The lock follows the reported text and not the click, so the action boxes stay as
            // they are until the enable point's new value is reported.
            const bool locked = QString::fromUtf8(value) == Alarms[r].enable->TrueValue;
            for (TKCheckBox *box : Alarms[r].actions)
                box->setEnabled(!locked);
        };
    }
    grid->setVerticalSpacing(2);
    // Kept because SetTapeCaptions changes this caption with the unit. The lookup works only after
    // the loop has created the rows.
    tapeLengthEnable_ = Alarm(QStringLiteral("TapeLength")).enable;
    return group;
}

// Finds a row by the object name of its enable box, as given in the table. It returns a reference
// and so cannot report "not found" by a null; an unknown name throws instead.
TfraAnalyzerGlobal::AlarmRow &TfraAnalyzerGlobal::Alarm(const QString &enableName)
{
    for (AlarmRow &row : Alarms)
        if (row.enable->objectName() == enableName)
            return row;
    throw std::out_of_range("no alarm " + enableName.toStdString());
}

void TfraAnalyzerGlobal::ActivatePage()
{
    // A bound point that is missing here is not scanned for this page, so a new control needs its
    // id added. The hidden low tape row's points, 511 and 512, are not in the list.
    SetScanList({0,   1,   2,   10,  19,  14,  11,  18,  15,  16,  13,   277,  284,  113,  157,  461, 488,
                 508, 507, 500, 328, 514, 513, 34,  520, 67,  142, 516,  517,  3,    302,  303,  537, 85,
                 603, 20,  180, 462, 515, 147, 538, 604, 17,  1439, 1440, 1441, 1442, 1433, 1434, 1435},
                kScanPage);
    // From now on a click on an action box is written; while this flag is set, the handler ignores
    // it.
    loading_ = false;
    // The places the Analysis page shows results with, also when the file is missing.
    cbDispPlace->setCurrentIndex(dispplace::Places());
}

void TfraAnalyzerGlobal::cbDispPlaceSelect()
{
    // The index is -1 when no item is selected, and that is not a number of decimals.
    if (cbDispPlace->currentIndex() < 0)
        return;
    QString error;
    if (!dispplace::Write(cbDispPlace->currentIndex(), &error))
        platform::Dialogs().MessageDlg(error, platform::MsgDlgType::Error, platform::mbOK);
}

// Shows the product of the two factors. Their order does not matter, so both report handlers can
// pass their own new value first: 0.25 per pulse and 100 pulses give 25.
void TfraAnalyzerGlobal::ShowStainWidth(double first, const QString &second)
{
    // The other factor is empty until its point has been reported. The width is then filled in by
    // whichever report comes second.
    if (second.isEmpty())
        return;
    StainWidth->setText(platform::FloatToStr(first * platform::StrToFloat(second)));
}

void TfraAnalyzerGlobal::SetTapeCaptions(bool metric)
{
    tapeLengthEnable_->setText(metric ? QStringLiteral("Tape Length Remaining (meter)")
                                      : QStringLiteral("Tape Length Remaining (feet)"));
    // The accessible name was set from the table's caption, which says feet, so it has to change
    // along with the visible text.
    tapeLengthEnable_->setAccessibleName(tapeLengthEnable_->text());
}

// Applies a unit reported by the analyzer: radio buttons and captions change, numbers do not.
void TfraAnalyzerGlobal::SelectUnit(bool metric)
{
    // The toggled signals are sent during the setChecked calls below, so the flag has to surround
    // them. Without it the handlers would convert values that are already in the reported unit.
    unitFromReport_ = true;
    // Both calls are needed: Qt ignores setChecked(false) on the selected button of an exclusive
    // pair, so it is the button being switched on that makes the change.
    rdMetric->setChecked(metric);
    rdImperial->setChecked(!metric);
    unitFromReport_ = false;
    CapstanLabel->setText(metric ? QStringLiteral("Capstan Diameter (mm)") : QStringLiteral("Capstan Diameter (inches)"));
    SetTapeCaptions(metric);
}

// Length per pulse is the capstan's circumference, in feet or metres, divided by 256. A diameter
// of 2 inches gives 2 * 3.1415926 / 12 / 256, about 0.002045 feet, and with 100 pulses a stain
// width of about 0.2045.
void TfraAnalyzerGlobal::btnSWPAcceptClick()
{
    // Without a diameter there is nothing to compute, and the stain width on display stays.
    if (CapstanDiameter->text().isEmpty())
        return;
    const bool imperial = rdImperial->isChecked();
    // Inches to feet, 1/12, or millimetres to metres.
    const double k = imperial ? 0.0833333333333333 : 0.001;
    // 256 pulses per capstan revolution.
    const float perPulse =
        static_cast<float>(platform::StrToFloat(CapstanDiameter->text()) * 3.1415926 * k * 0.00390625);
    SetTapeCaptions(!imperial);
    AdvanceLength->setText(platform::FloatToStr(perPulse));
    // The factors are read back from the edits, so the width matches the length per pulse as its
    // text was rounded.
    if (!AdvanceLength->text().isEmpty() && !AdvancePulses->text().isEmpty())
        StainWidth->setText(platform::FloatToStr(platform::StrToFloat(AdvanceLength->text()) *
                                                 platform::StrToFloat(AdvancePulses->text())));
}

void TfraAnalyzerGlobal::rdMetricClick()
{
    SwitchUnit(true);
}

void TfraAnalyzerGlobal::rdImperialClick()
{
    SwitchUnit(false);
}

// Carries out a switch made by the user, converting the diameter and the tape length limit. Empty
// edits are skipped. The radio buttons already show the new unit when this runs, and
// btnSWPAcceptClick relies on that.
void TfraAnalyzerGlobal::SwitchUnit(bool metric)
{
    edtTapeMeasurementUnits->setText(metric ? QStringLiteral("1") : QStringLiteral("0"));
    CapstanLabel->setText(metric ? QStringLiteral("Capstan Diameter (mm)") : QStringLiteral("Capstan Diameter (inches)"));
    // 2 inches become "50.8000", and switching back gives "2.0000". Each switch rounds to four
    // decimals.
    if (!CapstanDiameter->text().isEmpty())
        CapstanDiameter->setText(
            Fixed(platform::StrToFloat(CapstanDiameter->text()) * (metric ? 25.4 : 0.03937007874015748), 4));
    // Has to follow the conversion: it reads the diameter from the edit and the factor from the
    // radio buttons, so an unconverted diameter would be combined with the new unit's factor.
    btnSWPAcceptClick();
    // Feet to metres and back; 3.28084 is not the exact inverse of 0.3048.
    TKEdit *limit = Alarm(QStringLiteral("TapeLength")).limit;
    // A limit of 100 feet becomes "30.48" metres. Going back gives 100.0000032, which the two
    // decimals show as "100.00".
    if (!limit->text().isEmpty())
        limit->setText(Fixed(platform::StrToFloat(limit->text()) * (metric ? 0.3048 : 3.28084), 2));
}

void TfraAnalyzerGlobal::btnTapeResetClick()
{
    // What is written is the number typed; anything else is refused with its reason.
    if (!Host().Connected() || edtTapeLengthResetor->DoNumberEdits())
        return;
    // Writes to the same point that the read-only Tape Remaining edit is bound to, so the new
    // length appears there once it is reported.
    WriteSinglePoint(kTapeRemain, edtTapeLengthResetor->text().toUtf8().constData());
}
