/*
 * Shows the analyzer's alarm points as coloured lamps, in general, per-stream and analog-input
 * groups. Two tables describe the general and stream lamps, and the constructor turns each entry
 * into a lamp through AddLamp, which binds it to its point and hooks up its colour change.
 * ActivatePage puts the points of ScanIds on the scan list, and the values that arrive then
 * recolour the lamps. Point 20, the stream count, decides which stream panels are visible. The
 * page only displays: nothing in it writes a point.
 */
#include "pages/status/fmalarm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/Kimage.h"
#include "controls/Klabel.h"
#include "database/database.h"
#include "database/expressscan.h"
#include "pages/common/pagehelpers.h"

namespace {

constexpr int kExpressPage = 11;

struct GeneralAlarm {
    // Becomes the lamp's object name, which Lamp searches for, so it must be unique on the page.
    const char *name;
    const char *caption;
    TDbId id;
};
// Entries appear from top to bottom in this order, below the system alarm. The scan list is
// written out separately in ScanIds, so an alarm added here needs its point added there too.
constexpr GeneralAlarm kGeneral[] = {
    {"SensorTemp", "High Temperature", 347},       {"SensorTempLow", "Low Temperature", 532},
    {"SensorCurrent", "Sensor LED Current", 348},  {"SensorCommAlarm", "Sensor Comm. ", 469},
    {"battery", "RTC Battery", 346},               {"MaxTapeAlarm", "Max Tape Adv. Alarm", 473},
    {"LowTape", "Low Tape Alarm", 518},            {"TapeLength", "Tape Length Alarm", 519},
    {"TapeBreak", "Tape Movement Alarm", 152},     {"SensorCal", "Sensor Calibration Alarm", 539},
    {"imgBypass", "Bypass Alarm", 602},            {"ACPowerAlarm", "AC Power Alarm", 1437},
    {"DCPowerAlarm", "DC Power Alarm", 1438},
};

// One lamp of a stream panel: its name without the stream number, its group and caption,
// and its point for streams 1 to 4.
struct StreamAlarm {
    // The stream number goes between the two parts: "imS" and "ND" give "imS1ND" for stream 1, and
    // "imgLock" with an empty suffix gives "imgLock1".
    const char *prefix;  // name = prefix + stream + suffix
    const char *suffix;
    // Indexes kGroups and the constructor's per-panel arrays of five, so it must stay within 0 to
    // 4.
    int group;           // 0 Sample, 1 Calibration, 2 Reference 1, 3 Zero, 4 Reference 2
    const char *caption;
    TDbId ids[4];
};
// ScanIds picks these rows by their index, so a row inserted or moved here shifts the meaning of
// the numbers there. Within a group, the order of the rows is also the order on screen.
constexpr StreamAlarm kStreamAlarms[] = {
    {"imS", "ND", 0, "Deviation", {349, 361, 1102, 1114}},
    {"imS", "NA", 0, "High Alarm", {350, 362, 1103, 1115}},
    {"imS", "NP", 0, "High High Alarm", {504, 505, 1101, 1113}},
    {"imgLock", "", 0, "Lock", {1680, 1682, 1684, 1686}},
    {"imS", "CD", 1, "Deviation", {352, 364, 1107, 1119}},
    {"imS", "CA", 1, "High Alarm", {353, 365, 1108, 1120}},
    {"imS", "RD", 2, "Deviation", {355, 367, 1109, 1121}},
    {"imS", "RA", 2, "High Alarm", {356, 368, 1110, 1122}},
    {"imS", "ZD", 3, "Deviation", {358, 370, 1111, 1123}},
    {"imS", "ZA", 3, "High Alarm", {359, 371, 1112, 1124}},
    {"imS", "R2D", 4, "Deviation", {1415, 1417, 1419, 1421}},
    {"imS", "R2A", 4, "High Alarm", {1416, 1418, 1420, 1422}},
};
const char *const kGroups[] = {"Sample", "Calibration", "Reference 1 ", "Zero", "Reference 2 "};

} // namespace

using pagehost::Bind;

// Built once, on the first call, and returned by reference from then on. It has 71 entries: point
// 20, which drives the panels and the hidden label, and one point for each of the page's 70 lamps.
const std::vector<TDbId> &TfrmAlarm::ScanIds()
{
    static const std::vector<TDbId> ids = [] {
        // Point 20 comes first, then the system alarm's 407, then the general alarms except the
        // two power alarms, which are added at the end.
        std::vector<TDbId> v = {20, 407, 347, 532, 348, 469, 346, 473, 518, 519, 152, 539, 602};
        for (int s = 0; s < 4; ++s)
            // Sample deviation, high, high high; calibration; reference 1 and 2 deviations,
            // their high alarms; zero.
            for (int k : {0, 1, 2, 4, 5, 6, 10, 7, 11, 8, 9})
                v.push_back(kStreamAlarms[k].ids[s]);
        // The lock points, row 3 of kStreamAlarms, are left out of the loop above and added here,
        // after the power alarms and the eight analog-input limits.
        for (TDbId id : {1438, 1437, 1467, 1468, 1469, 1470, 1471, 1472, 1473, 1474, 1680, 1682, 1684, 1686})
            v.push_back(id);
        return v;
    }();
    return ids;
}

// Uses two grid columns, the lamp in column and its caption in the next. Each lamp made here also
// goes into Lamps, which is how Lamp finds it later.
TKImage *TfrmAlarm::AddLamp(QWidget *parent, const QString &name, TDbId id, const QString &caption, QGridLayout *grid,
                            int row, int column)
{
    auto *lamp = Bind(new TKImage(parent), name, id);
    lamp->setFixedSize(16, 16);
    // Some captions in the tables end in a space, such as "Sensor Comm. "; the accessible name
    // drops it, while the visible label keeps it.
    lamp->setAccessibleName(caption.trimmed());
    lamp->OnDBPointValueChanged = [this, lamp](QObject *, const char *) { LightDBPointValueChanged(lamp); };
    auto *label = new QLabel(caption, parent);
    label->setBuddy(lamp);
    grid->addWidget(lamp, row, column);
    grid->addWidget(label, row, column + 1);
    Lamps.push_back(lamp);
    return lamp;
}

TfrmAlarm::TfrmAlarm(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("frmAlarm"));
    setAccessibleName(QStringLiteral("Alarms"));
    auto *main = new QHBoxLayout(this);

    auto *general = new QGroupBox(QStringLiteral("General Alarms"), this);
    general->setObjectName(QStringLiteral("gbGeneralAlarms"));
    auto *generalGrid = new QGridLayout(general);
    // Made by hand and not through AddLamp, because it is larger and has its own pictures and
    // handler. It is therefore not in Lamps.
    SystemAlarm = Bind(new TKImage(general), QStringLiteral("SystemAlarm"), 407);
    SystemAlarm->setFixedSize(32, 32);
    SystemAlarm->setAccessibleName(QStringLiteral("System Alarm"));
    SystemAlarm->OnDBPointValueChanged = [this](QObject *, const char *) { SystemAlarmDBPointValueChanged(); };
    auto *systemLabel = new QLabel(QStringLiteral("System Alarm"), general);
    systemLabel->setBuddy(SystemAlarm);
    generalGrid->addWidget(SystemAlarm, 0, 0);
    generalGrid->addWidget(systemLabel, 0, 1);
    int row = 1;
    for (const GeneralAlarm &a : kGeneral)
        AddLamp(general, QString::fromLatin1(a.name), a.id, QString::fromLatin1(a.caption), generalGrid, row++, 0);
    // After the loop row is one past the last lamp, 14 with the 13 entries of kGeneral, so the
    // stretch falls on an empty row and keeps the lamps together at the top.
    generalGrid->setRowStretch(row, 1);
    // The general and the analog-input alarms in one column beside the analysis alarms, so
    // the page fits the window at its opening size.
    auto *left = new QVBoxLayout;
    main->addLayout(left);
    left->addWidget(general);

    auto *right = new QVBoxLayout;
    main->addLayout(right, 1);
    auto *analysis = new QGroupBox(QStringLiteral("Analysis Alarms"), this);
    analysis->setObjectName(QStringLiteral("gbWWAnalysisAlarms"));
    auto *streams = new QGridLayout(analysis);
    for (int s = 1; s <= 4; ++s) {
        auto *panel = new QGroupBox(analysis);
        panel->setObjectName(QStringLiteral("Stream%1Pan").arg(s));
        panel->setAccessibleName(QStringLiteral("Stream %1").arg(s));
        StreamPan[s - 1] = panel;
        auto *panelLayout = new QVBoxLayout(panel);
        if (s == 4) {
            // The heading of panel 4 follows the stream count (point 20) but keeps its caption.
            lblStream4 = Bind(new TKLabel(panel), QStringLiteral("lblStream4"), 20);
            lblStream4->setText(QStringLiteral("Stream 4"));
            lblStream4->OnDBPointValueChanged = [this](QObject *, const char *v, bool &d) { lblStream4DBPointValueChanged(v, d); };
            panelLayout->addWidget(lblStream4);
        } else {
            panelLayout->addWidget(new QLabel(QStringLiteral("Stream %1").arg(s), panel));
        }
        std::array<QGridLayout *, 5> groups{};
        // The next free row of each group, starting at zero for each panel. The Sample lamps thus
        // take rows 0 to 3, with Lock last, however the table mixes the groups.
        std::array<int, 5> rows{};
        for (int g = 0; g < 5; ++g) {
            auto *box = new QGroupBox(QString::fromLatin1(kGroups[g]), panel);
            box->setObjectName(QStringLiteral("gbStream%1Group%2").arg(s).arg(g));
            // The boxes hold only lamps; they stay enabled because a disabled box would grey
            // its lamps' pictures out and hide the alarm colours.
            box->setFocusPolicy(Qt::NoFocus);
            groups[g] = new QGridLayout(box);
            panelLayout->addWidget(box);
        }
        for (const StreamAlarm &a : kStreamAlarms) {
            const QString name = QStringLiteral("%1%2%3").arg(QLatin1String(a.prefix)).arg(s).arg(QLatin1String(a.suffix));
            // The parent of a box's grid is the box it was installed on, so no second array of
            // boxes is needed.
            QWidget *box = groups[a.group]->parentWidget();
            AddLamp(box, name, a.ids[s - 1], QString::fromLatin1(a.caption), groups[a.group], rows[a.group]++, 0);
        }
        panelLayout->addStretch(1);
        streams->addWidget(panel, 0, s - 1);
    }
    right->addWidget(analysis);

    auto *inputs = new QGroupBox(QStringLiteral("Analog Input Alarms"), this);
    inputs->setObjectName(QStringLiteral("gbAnalogInputAlarms"));
    auto *inputGrid = new QGridLayout(inputs);
    // Each input has two lamps, the upper limits in rows 0 to 3 and the lower limits in rows 4 to
    // 7. For k = 1 the points are 1467 and 1471, for k = 4 they are 1470 and 1474.
    for (int k = 1; k <= 4; ++k) {
        AddLamp(inputs, QStringLiteral("imDIOHL%1").arg(k), static_cast<TDbId>(1466 + k),
                QStringLiteral("AI #%1 Greater Than Limit").arg(k), inputGrid, k - 1, 0);
        AddLamp(inputs, QStringLiteral("imDIOLL%1").arg(k), static_cast<TDbId>(1470 + k),
                QStringLiteral("AI #%1 Less Than Limit").arg(k), inputGrid, k + 3, 0);
    }
    left->addWidget(inputs);
    left->addStretch(1);
    right->addStretch(1);

    // Never placed in a layout and hidden at once, yet still bound to point 20, so it goes on
    // receiving the stream count.
    KLabel71 = Bind(new TKLabel(this), QStringLiteral("KLabel71"), 20);
    KLabel71->setText(QStringLiteral("Stream 2"));
    KLabel71->hide();
    KLabel71->OnDBPointValueChanged = [this](QObject *, const char *v, bool &d) { KLabel71DBPointValueChanged(v, d); };
}

// The system alarm is checked on its own because Lamps does not hold it. The name must match
// exactly, and an unknown one gives a null pointer, which the caller has to check for.
TKImage *TfrmAlarm::Lamp(const QString &name) const
{
    if (SystemAlarm->objectName() == name)
        return SystemAlarm;
    for (TKImage *lamp : Lamps)
        if (lamp->objectName() == name)
            return lamp;
    return nullptr;
}

void TfrmAlarm::ActivatePage()
{
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    // Emptied first so that no points of the page shown before stay on the list; SetPage comes
    // last, once the list is complete.
    scan.Clear();
    for (TDbId id : ScanIds())
        scan.AddPoint(id);
    scan.SetPage(kExpressPage, false, false);
}

// Only state 1 shows red; every other value of State shows green.
void TfrmAlarm::LightDBPointValueChanged(TKImage *lamp)
{
    imlAlarms.Show(lamp, lamp->State == 1 ? lamp::Red : lamp::Green);
}

// Same rule as for the small lamps, but with the system alarm's own image list and picture
// numbers.
void TfrmAlarm::SystemAlarmDBPointValueChanged()
{
    imlSysAlarm.Show(SystemAlarm, SystemAlarm->State == 1 ? lamp::SysRed : lamp::SysGreen);
}

void TfrmAlarm::lblStream4DBPointValueChanged(const char *value, bool &doDefault)
{
    const std::optional<int> v = pagehost::StreamValue(value, doDefault);
    // Without a usable count the panels stay as they are.
    if (!v)
        return;
    // The value is the number of streams less one, so 0 leaves only panel 1 visible and 2 shows
    // panels 1 to 3. All four are set each time, so a count that goes back up brings its panels
    // back.
    for (int s = 0; s < 4; ++s)
        StreamPan[s]->setVisible(s <= *v);
}

void TfrmAlarm::KLabel71DBPointValueChanged(const char *value, bool &doDefault)
{
    pagehost::ShowStreamCount(value, doDefault);
}
