/*
 * Builds a status display in which each control is bound to a point id and repainted by callbacks.
 * The id tables feed both the constructor, which creates one control per entry, and the two scan
 * lists, so adding a channel means touching a table and the loop that walks it. Incoming values
 * reach a few shared handlers that choose a lamp image or format a number. ActivatePage loads this
 * page's ids into the scanner held by the database, and must run when the page comes up for its
 * points to be the ones scanned.
 */
#include "pages/status/iostatus.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/Kedit.h"
#include "controls/Kimage.h"
#include "controls/Kimage16.h"
#include "controls/Klabel.h"
#include "database/database.h"
#include "database/expressscan.h"
#include "pages/common/pagehelpers.h"

namespace {

constexpr int kExpressPage = 15;
constexpr TDbId kOutputs = 380;  // relays in bits 0 to 5, solenoids in bits 8 to 15

// Entry k of a table belongs to channel k + 1, so paired tables must keep the same order:
// kAONames[2], 1199, names the output whose reading is kAOReadings[2], 1149. The ids jump within a
// table (487, then 1149), so they cannot be computed from the first one.
constexpr TDbId kAONames[6] = {1197, 1198, 1199, 1200, 1201, 1202};
constexpr TDbId kAOReadings[6] = {486, 487, 1149, 1150, 1151, 1152};
constexpr TDbId kRelayNames[6] = {247, 249, 251, 253, 955, 957};
constexpr TDbId kSolenoidNames[8] = {255, 257, 259, 261, 963, 965, 967, 969};
// Entries 0 to 3 are the dry-contact inputs and 4 to 7 the wet-contact ones, here and in
// kDIStates.
constexpr TDbId kDINames[8] = {264, 267, 270, 273, 974, 980, 986, 992};
constexpr TDbId kDIStates[8] = {373, 374, 375, 376, 1125, 1126, 1127, 1128};
constexpr TDbId kAINames[4] = {1504, 1513, 1522, 1531};
constexpr TDbId kAIReadings[4] = {1544, 1545, 1546, 1547};
constexpr TDbId kAIUnits[4] = {1552, 1553, 1554, 1555};
// Latches of relays 1 to 6 and solenoids 1 to 8.
constexpr TDbId kRelayLatches[6] = {410, 411, 412, 413, 414, 415};
constexpr TDbId kSolenoidLatches[8] = {1129, 1130, 1131, 1132, 1133, 1134, 1135, 1136};

using pagehost::Bind;

// The caption is set after the binding, so it is what the label shows until its text is next
// changed.
TKLabel *NameLabel(QWidget *parent, const QString &name, TDbId id, const QString &caption)
{
    auto *label = Bind(new TKLabel(parent), name, id);
    label->setText(caption);
    return label;
}

} // namespace

// The full list: 73 ids, built on the first call and returned by reference afterwards. It holds
// the names and units as well as the live values, and kOutputs appears once although fourteen
// lamps are bound to it.
const std::vector<TDbId> &TfrmIOStatus::ScanIds()
{
    static const std::vector<TDbId> ids = [] {
        std::vector<TDbId> v = {392, 407};
        // Takes the table by reference, so std::begin and std::end see its real length and one
        // helper serves tables of 4, 6 and 8 entries.
        auto add = [&v](const auto &list) { v.insert(v.end(), std::begin(list), std::end(list)); };
        add(kAONames);
        add(kAOReadings);
        add(kAIReadings);
        add(kRelayNames);
        v.push_back(kOutputs);
        add(kRelayLatches);
        add(kSolenoidLatches);
        add(kDINames);
        add(kDIStates);
        add(kSolenoidNames);
        add(kAINames);
        add(kAIUnits);
        v.push_back(1476);
        v.push_back(1475);
        return v;
    }();
    return ids;
}

// The 37 ids of ScanIds that carry changing values; the 36 names and units are left out. A new
// live point has to be added to both lists, a new name only to ScanIds.
const std::vector<TDbId> &TfrmIOStatus::SecondaryIds()
{
    static const std::vector<TDbId> ids = [] {
        std::vector<TDbId> v = {392, 407};
        auto add = [&v](const auto &list) { v.insert(v.end(), std::begin(list), std::end(list)); };
        add(kAIReadings);
        // The live analog-output readings; the relay names come with the page's first read.
        add(kAOReadings);
        v.push_back(kOutputs);
        add(kRelayLatches);
        add(kSolenoidLatches);
        add(kDIStates);
        v.push_back(1476);
        v.push_back(1475);
        return v;
    }();
    return ids;
}

TfrmIOStatus::TfrmIOStatus(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("frmIOStatus"));
    setAccessibleName(QStringLiteral("Status"));
    auto *main = new QVBoxLayout(this);

    // Returns the pointer with its own type, so the result of Bind can be sized, named and
    // assigned to a typed member in one expression.
    auto lampAt = [](auto *lamp, int size, const QString &accessible) {
        lamp->setFixedSize(size, size);
        lamp->setAccessibleName(accessible);
        return lamp;
    };

    // Top row: system alarm and the power supplies.
    auto *top = new QHBoxLayout;
    KImage1 = lampAt(Bind(new TKImage(this), QStringLiteral("KImage1"), 407), 32, QStringLiteral("System Alarm"));
    // Bound to the same point as KImage1 and repainted by the same handler, but hidden and placed
    // in no layout.
    SystemAlarm = lampAt(Bind(new TKImage(this), QStringLiteral("SystemAlarm"), 407), 32, QStringLiteral("System Alarm"));
    SystemAlarm->hide();
    auto *systemLabel = new QLabel(QStringLiteral("System Alarm"), this);
    systemLabel->setBuddy(KImage1);
    top->addWidget(KImage1);
    top->addWidget(systemLabel);
    top->addSpacing(24);
    ACPowerStatus = lampAt(Bind(new TKImage(this), QStringLiteral("ACPowerStatus"), 1475), 16, QStringLiteral("AC Power Status"));
    labACPower = new QLabel(QStringLiteral("AC Power Status"), this);
    labACPower->setObjectName(QStringLiteral("labACPower"));
    labACPower->setBuddy(ACPowerStatus);
    DCPowerStatus = lampAt(Bind(new TKImage(this), QStringLiteral("DCPowerStatus"), 1476), 16, QStringLiteral("DC Power Status"));
    labDCPower = new QLabel(QStringLiteral("DC Power Status"), this);
    labDCPower->setObjectName(QStringLiteral("labDCPower"));
    labDCPower->setBuddy(DCPowerStatus);
    // The list type is spelled out because the entries mix TKImage and QLabel pointers, from which
    // no common type can be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{ACPowerStatus, labACPower, DCPowerStatus, labDCPower})
        top->addWidget(w);
    top->addStretch(1);
    main->addLayout(top);
    // The lamp pointer is captured by value, so each callback keeps its own lamp after the loop
    // ends.
    for (TKImage *lamp : {KImage1, SystemAlarm})
        lamp->OnDBPointValueChanged = [this, lamp](QObject *, const char *) { SystemAlarmDBPointValueChanged(lamp); };
    ACPowerStatus->OnDBPointValueChanged = [this](QObject *, const char *) {
        PowerStatusDBPointValueChanged(ACPowerStatus, labACPower, QStringLiteral("AC"));
    };
    DCPowerStatus->OnDBPointValueChanged = [this](QObject *, const char *) {
        PowerStatusDBPointValueChanged(DCPowerStatus, labDCPower, QStringLiteral("DC"));
    };

    // Constructing the grid with the box installs it as the box's layout; the pair lets callers
    // unpack both at once.
    auto group = [this](const QString &title, const char *name) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(QString::fromLatin1(name));
        return std::pair{box, new QGridLayout(box)};
    };
    // Makes a display-only field: it cannot be edited, takes the button colour instead of an input
    // field's, and shows "0" until a value arrives.
    auto reading = [this](QWidget *parent, const QString &name, TDbId id, const QString &accessible) {
        auto *edit = Bind(new TKEdit(parent), name, id);
        edit->setReadOnly(true);
        edit->SetColor(edit->palette().color(QPalette::Button));
        edit->setText(QStringLiteral("0"));
        edit->setAccessibleName(accessible);
        edit->OnDBPointValueChanged = [this, edit](QObject *, const char *v, bool &d) { ReadingDBPointValueChanged(edit, v, d); };
        return edit;
    };
    // Gives relay, solenoid, latch and discrete-input lamps one handler. The image may be a
    // TKImage, a KTImage16 or a KStateImage; the handler receives it as a KStateImage.
    auto lamp = [this, lampAt](auto *image, QWidget *, const QString &accessible) {
        lampAt(image, 16, accessible);
        image->OnDBPointValueChanged = [this, image](QObject *, const char *) { IOLampDBPointValueChanged(image); };
        return image;
    };

    auto *middle = new QHBoxLayout;
    main->addLayout(middle);

    auto [aoBox, aoGrid] = group(QStringLiteral("Analog Outputs"), "gbAnalogOutputs");
    for (int k = 0; k < 6; ++k) {
        labAO[k] = NameLabel(aoBox, QStringLiteral("labAO%1").arg(k + 1), kAONames[k], QStringLiteral("AO %1 Desc.").arg(k + 1));
        // This field shows the output's reading in mA, whatever its name suggests; the description
        // is in labAO[k].
        edtAODesc[k] = reading(aoBox, QStringLiteral("edtAO%1Desc").arg(k + 1), kAOReadings[k],
                               QStringLiteral("Analog output %1 mA").arg(k + 1));
        labAO[k]->setBuddy(edtAODesc[k]);
        aoGrid->addWidget(labAO[k], k, 0);
        aoGrid->addWidget(edtAODesc[k], k, 1);
        aoGrid->addWidget(new QLabel(QStringLiteral("mA"), aoBox), k, 2);
    }
    middle->addWidget(aoBox);

    auto [relayBox, relayGrid] = group(QStringLiteral("Relays"), "gbRelays");
    for (int k = 0; k < 6; ++k) {
        lblRelay[k] = NameLabel(relayBox, QStringLiteral("lblRelay%1").arg(k + 1), kRelayNames[k], QStringLiteral("Relay %1 Desc.").arg(k + 1));
        RState[k] = lamp(Bind(new KTImage16(relayBox), QStringLiteral("R%1State").arg(k + 1), kOutputs), relayBox,
                         QStringLiteral("Relay %1 state").arg(k + 1));
        // The six lamps share the point kOutputs and differ only in the bit they watch: relay 3
        // has k = 2 and watches bnBit0 + 2. This relies on the bit enumerators being consecutive.
        RState[k]->WatchBitNumber = static_cast<TBitNum>(bnBit0 + k);
        // The first latch is a KTImage16 and the rest are TKImage, so one branch is cast to the
        // shared base to give the conditional expression a single type.
        KStateImage *latch = k == 0 ? static_cast<KStateImage *>(new KTImage16(relayBox)) : new TKImage(relayBox);
        Lat[k] = lamp(Bind(latch, QStringLiteral("Lat%1").arg(k + 1), kRelayLatches[k]), relayBox,
                      QStringLiteral("Relay %1 latch").arg(k + 1));
        lblRelay[k]->setBuddy(RState[k]);
        relayGrid->addWidget(RState[k], k, 0);
        relayGrid->addWidget(lblRelay[k], k, 1);
        relayGrid->addWidget(Lat[k], k, 2);
        relayGrid->addWidget(new QLabel(QStringLiteral("Latch "), relayBox), k, 3);
    }
    middle->addWidget(relayBox);

    auto [solBox, solGrid] = group(QStringLiteral("Solenoids"), "gbSolenoids");
    for (int k = 0; k < 8; ++k) {
        SolDesc[k] = NameLabel(solBox, QStringLiteral("Sol%1Desc").arg(k + 1), kSolenoidNames[k], QStringLiteral("Solenoid %1 Desc.").arg(k + 1));
        imgS[k] = lamp(Bind(new KTImage16(solBox), QStringLiteral("imgS%1").arg(k + 1), kOutputs), solBox,
                       QStringLiteral("Solenoid %1 state").arg(k + 1));
        // Solenoids use the upper half of the same point: solenoid 8 has k = 7 and watches bnBit8
        // + 7, which is bit 15.
        imgS[k]->WatchBitNumber = static_cast<TBitNum>(bnBit8 + k);
        // Solenoid latches start at slot 8, so solenoid 1 is Lat[8] with the object name "Lat9".
        // Slots 6 and 7 stay null, and code that walks the whole array must test for that.
        Lat[8 + k] = lamp(Bind(new TKImage(solBox), QStringLiteral("Lat%1").arg(9 + k), kSolenoidLatches[k]), solBox,
                          QStringLiteral("Solenoid %1 latch").arg(k + 1));
        SolDesc[k]->setBuddy(imgS[k]);
        solGrid->addWidget(imgS[k], k, 0);
        solGrid->addWidget(SolDesc[k], k, 1);
        solGrid->addWidget(Lat[8 + k], k, 2);
        solGrid->addWidget(new QLabel(QStringLiteral("Latch "), solBox), k, 3);
    }
    middle->addWidget(solBox);

    auto *bottom = new QHBoxLayout;
    main->addLayout(bottom);
    for (int half = 0; half < 2; ++half) {
        auto [box, grid] = group(half == 0 ? QStringLiteral("Discrete Inputs (Dry Contact)") : QStringLiteral("Discrete Inputs (Wet Contact)"),
                                 half == 0 ? "gbDryInputs" : "gbWetInputs");
        for (int j = 0; j < 4; ++j) {
            // k runs on across both boxes while the visible numbers restart. The third wet input
            // has half = 1 and j = 2, so k = 6: its lamp is "D7State" on point 1127, but its
            // caption reads "Digital Input #3".
            const int k = half * 4 + j;
            DIDesc[k] = NameLabel(box, QStringLiteral("DI%1Desc").arg(k + 1), kDINames[k], QStringLiteral("DI %1 Desc.").arg(j + 1));
            DState[k] = lamp(Bind(new TKImage(box), QStringLiteral("D%1State").arg(k + 1), kDIStates[k]), box,
                             QStringLiteral("%1 digital input %2 state").arg(half == 0 ? QStringLiteral("Dry") : QStringLiteral("Wet")).arg(j + 1));
            auto *input = new QLabel(QStringLiteral("Digital Input #%1").arg(j + 1), box);
            input->setBuddy(DState[k]);
            grid->addWidget(input, j, 0);
            grid->addWidget(DState[k], j, 1);
            grid->addWidget(DIDesc[k], j, 2);
        }
        bottom->addWidget(box);
    }
    auto [aiBox, aiGrid] = group(QStringLiteral("Analog Inputs"), "gbAnalogInputs");
    for (int k = 0; k < 4; ++k) {
        labAIDesc[k] = NameLabel(aiBox, QStringLiteral("labAIDesc%1").arg(k + 1), kAINames[k], QStringLiteral("AI %1 Desc.").arg(k + 1));
        edAIR[k] = reading(aiBox, QStringLiteral("edAIR%1").arg(k + 1), kAIReadings[k], QStringLiteral("Analog input %1 reading").arg(k + 1));
        // Clears the "0" set by the reading helper, so an analog input stays blank until its first
        // value instead of showing a zero nobody measured.
        edAIR[k]->setText(QString());
        AIUnit[k] = NameLabel(aiBox, QStringLiteral("AIUnit%1").arg(k + 1), kAIUnits[k], QStringLiteral("unit%1").arg(k + 1));
        labAIDesc[k]->setBuddy(edAIR[k]);
        aiGrid->addWidget(labAIDesc[k], k, 0);
        aiGrid->addWidget(edAIR[k], k, 1);
        aiGrid->addWidget(AIUnit[k], k, 2);
    }
    bottom->addWidget(aiBox);
    main->addStretch(1);

    streamNo = Bind(new TKLabel(this), QStringLiteral("streamNo"), 392);
    streamNo->hide();
    // The current stream is read with the page but shown nowhere on it.
    streamNo->OnDBPointValueChanged = [](QObject *, const char *v, bool &d) { pagehost::StreamValue(v, d); };
}

void TfrmIOStatus::ActivatePage()
{
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    // The scanner is not owned by this page, so its lists are emptied before this page's ids are
    // added.
    scan.Clear();
    for (TDbId id : ScanIds())
        scan.AddPoint(id);
    for (TDbId id : SecondaryIds())
        scan.AddSecondaryPoint(id);
    // Set last, when both lists are complete.
    scan.SetPage(kExpressPage, true, false);
}

// Reads the lamp's State and not the value text given to the callback, which lets one handler
// serve lamps that watch a single bit and lamps that show a whole point. A State other than 1
// gives grey.
void TfrmIOStatus::IOLampDBPointValueChanged(KStateImage *lamp)
{
    imlAlarms.Show(lamp, lamp->State == 1 ? lamp::Red : lamp::Grey);
}

void TfrmIOStatus::SystemAlarmDBPointValueChanged(TKImage *lamp)
{
    imlSysAlarm.Show(lamp, lamp->State == 1 ? lamp::SysRed : lamp::SysGreen);
}

// The sense is reversed from the other lamps: 1 means the supply is disconnected and shows grey,
// while another state means connected and shows red. With State 0, the AC lamp turns red and its
// label becomes "AC Power Connected", replacing the caption set in the constructor.
void TfrmIOStatus::PowerStatusDBPointValueChanged(TKImage *lamp, QLabel *label, const QString &supply)
{
    const bool disconnected = lamp->State == 1;
    imlAlarms.Show(lamp, disconnected ? lamp::Grey : lamp::Red);
    label->setText(QStringLiteral("%1 Power %2").arg(supply, disconnected ? QStringLiteral("Disconnected") : QStringLiteral("Connected")));
}

void TfrmIOStatus::ReadingDBPointValueChanged(TKEdit *edit, const char *value, bool &doDefault)
{
    // Turns off the control's own handling of the value, so the text set here is the one that
    // stays. Three decimals are always shown: 4.5 appears as 4.500.
    doDefault = false;
    edit->setText(QString::number(pagehost::FloatValue(value), 'f', 3));
}
