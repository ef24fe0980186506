/*
 * Shows the analyzer's running state and the last results of four streams, and issues a sample
 * report when the run counter changes. Controls are bound to database points, and their change
 * handlers turn raw point values into state names, dates, formatted numbers and colours.
 * ActivatePage puts the page's points on the express scan, fixes the number format and ends the
 * phase in which schedule changes are ignored. CurrentStream, set from point 392, links the parts:
 * it selects the run name on display and the result that goes into a report. The two report check
 * boxes arm the reports, and RunCounterDBPointValueChanged issues and counts them.
 */
#include "pages/status/uww.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <cmath>

#include "controls/Kcheckbox.h"
#include "controls/Kedit.h"
#include "controls/Kimage.h"
#include "controls/Klabel.h"
#include "controls/Kradiobutton.h"
#include "database/database.h"
#include "database/expressscan.h"
#include "pages/common/dispplace.h"
#include "pages/common/pagehelpers.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

using pagehost::Bind;

namespace {

constexpr int kExpressPage = 0;
constexpr TDbId kRunType = 391, kCurrentStream = 392, kSystemAlarm = 407;

// Run-name points by stream (row) and run type 0 to 5 (column).
constexpr TDbId kRunNames[4][6] = {
    {45, 611, 91, 1269, 114, 68},
    {158, 636, 204, 1295, 227, 181},
    {668, 696, 751, 1321, 781, 721},
    {818, 846, 901, 1347, 931, 871},
};

// kStreams fills this by position, so the field order is binding: in the first row 450 is the
// sample, 1411 Reference 2 and 463 the units. The schedule order has to agree with kScheduleNames
// and with the indexes BuildHidden uses for colouring.
struct StreamIds {
    TDbId normal, ref, ref2, zero, cal, gain, zeroOffset, units;
    // Schedules: Sample, Total Sulphur, Reference 1, Reference 2, Zero, Calibration.
    TDbId schedule[6];
};
constexpr StreamIds kStreams[4] = {
    {450, 452, 1411, 453, 451, 21, 22, 463, {1391, 1392, 1393, 1427, 1394, 1395}},
    {454, 456, 1412, 457, 455, 134, 135, 408, {1396, 1397, 1398, 1428, 1399, 1400}},
    {1085, 1088, 1413, 1089, 1087, 656, 657, 655, {1401, 1402, 1403, 1429, 1404, 1405}},
    {1090, 1093, 1414, 1094, 1092, 806, 807, 805, {1406, 1407, 1408, 1430, 1409, 1410}},
};
const char *const kScheduleNames[6] = {"NormalSCH", "TotalSulphurSCH", "RefSCH", "Ref2SCH", "ZeroSCH", "CalSCH"};

// Indexed by the number point 402 delivers, so the order carries the meaning: 0 is Calibrate, 1
// Idle, 13 the coloured card calibration. An entry inserted in the middle would shift the names
// after it.
const char *const kAnalysisStates[] = {
    "Calibrate",       "Idle",           "Purging",       "Tape Advance Halt",   "Tape Advance Go",
    "Tape Advance Search", "Calibrate Sensor", "Auto Zero", "Sample Delay",      "Sample Interval",
    "Update Stream",   "No Stream Run",  "Manual Tape Advance", "Coloured Card Cal.",
};

// A read-only edit in the button-face colour.
TKEdit *ReadOnlyEdit(QWidget *parent, const char *name, TDbId id, const QString &caption)
{
    auto *edit = Bind(new TKEdit(parent), name, id);
    edit->setReadOnly(true);
    // ScheduleDBPointValueChanged returns to this same palette role when a schedule goes back to
    // 0, so the two places must agree.
    edit->SetColor(edit->palette().color(QPalette::Button));
    edit->setAccessibleName(caption);
    return edit;
}

// A caption label as the buddy of its control.
QLabel *Caption(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// Lists the points the page needs while it is shown. Besides those bound to controls it holds the
// 24 run-name points of kRunNames, which have no control of their own: the handler of
// ledCurrAnaStream looks up their text. A point newly bound on this page belongs here too. The
// list is built on the first call and shared afterwards.
const std::vector<TDbId> &TfraWW::ScanIds()
{
    static const std::vector<TDbId> ids = {
        45, 611, 68, 91, 1269, 114, 158, 636, 181, 204, 1295, 227, 668, 696, 721, 751, 1321, 781,
        818, 846, 871, 901, 1347, 931,
        388, 394, 0, 1, 2, 402, 391, 506, 393, 394, 39, 482, 397, 396, 398, 399, 401, 400, 520, 29,
        1391, 1392, 1393, 1427, 1394, 1395, 1396, 1397, 1398, 1428, 1399, 1400, 1401, 1402, 1403, 1429,
        1404, 1405, 1406, 1407, 1408, 1430, 1409, 1410,
        450, 451, 452, 1411, 453, 21, 22, 463, 454, 455, 456, 1412, 457, 134, 135, 408,
        1085, 1087, 1088, 1413, 1089, 656, 657, 655, 1090, 1092, 1093, 1414, 1094, 806, 807, 805,
        392, 20, 407, 1556, 1609, 1431,
    };
    return ids;
}

// Takes the stream from 1 and the run type from 0: stream 2 with run type 3 reads row 1, column 3,
// which is point 1295. Out of range gives 0, which the caller takes as no name, although 0 is also
// the id of the Site Id point.
TDbId TfraWW::RunNameId(int stream, int runType)
{
    if (stream < 1 || stream > 4 || runType < 0 || runType > 5)
        return 0;
    return kRunNames[stream - 1][runType];
}

TfraWW::TfraWW(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("fraWW"));
    setAccessibleName(QStringLiteral("Analysis"));
    // The default base name for saved reports; RunCounterDBPointValueChanged appends a number and
    // the extension, so the first file is Report0.rpt unless the user picks another name.
    ReportBaseName = platform::DataFile(QStringLiteral("Report"));

    auto *main = new QHBoxLayout(this);
    auto *status = new QFrame(this);
    status->setObjectName(QStringLiteral("pnlStatus"));
    status->setFrameShape(QFrame::StyledPanel);
    BuildStatusColumn(status);
    main->addWidget(status);

    auto *right = new QVBoxLayout;
    main->addLayout(right, 1);

    auto *top = new QHBoxLayout;
    top->addStretch(1);
    KImage1 = Bind(new TKImage(this), "KImage1", kSystemAlarm);
    KImage1->setFixedSize(32, 32);
    KImage1->setAccessibleName(QStringLiteral("System Alarm"));
    KImage1->OnDBPointValueChanged = [this](QObject *, const char *) { SystemAlarmDBPointValueChanged(KImage1); };
    top->addWidget(Caption(this, QStringLiteral("System Alarm"), KImage1));
    top->addWidget(KImage1);
    right->addLayout(top);

    auto *results = new QGridLayout;
    // Fills a grid of two by two, row by row: stream 3 goes to row (3 - 1) / 2 = 1 and column (3 -
    // 1) % 2 = 0.
    for (int s = 1; s <= 4; ++s)
        results->addWidget(BuildResultPanel(s), (s - 1) / 2, (s - 1) % 2);
    right->addLayout(results);

    // The report's switches and counters; the layout keeps the switches hidden.
    auto *report = new QHBoxLayout;
    chkGenReport = new TKCheckBox(this);
    chkGenReport->setObjectName(QStringLiteral("chkGenReport"));
    chkGenReport->setText(QStringLiteral("Print Report"));
    chkSaveReport = new TKCheckBox(this);
    chkSaveReport->setObjectName(QStringLiteral("chkSaveReport"));
    chkSaveReport->setText(QStringLiteral("Save Report"));
    edtPrintCount = new QLineEdit(QStringLiteral("0"), this);
    edtPrintCount->setObjectName(QStringLiteral("edtPrintCount"));
    edtPrintCount->setAccessibleName(QStringLiteral("Reports left to print"));
    edtSaveCount = new QLineEdit(QStringLiteral("0"), this);
    edtSaveCount->setObjectName(QStringLiteral("edtSaveCount"));
    edtSaveCount->setAccessibleName(QStringLiteral("Reports left to save"));
    for (QWidget *w : std::initializer_list<QWidget *>{chkGenReport, edtPrintCount, chkSaveReport, edtSaveCount}) {
        report->addWidget(w);
        w->hide();
    }
    edtPrintCount->setReadOnly(true);
    edtSaveCount->setReadOnly(true);
    report->addStretch(1);
    right->addLayout(report);
    right->addStretch(1);
    connect(chkGenReport, &KBitCheckBox::Click, this, [this] { chkGenReportClick(); });
    connect(chkSaveReport, &KBitCheckBox::Click, this, [this] { chkSaveReportClick(); });

    // Has to follow the result panels: the schedule handlers made in there copy the pointers of
    // the result edits, which BuildResultPanel sets.
    BuildHidden();
}

void TfraWW::BuildStatusColumn(QWidget *parent)
{
    auto *grid = new QGridLayout(parent);
    int row = 0;
    auto add = [&](const char *name, TDbId id, const QString &caption) {
        TKEdit *edit = ReadOnlyEdit(parent, name, id, caption);
        edit->setMinimumWidth(210);
        // In a label with a buddy a single ampersand marks a shortcut key, so it is doubled to
        // appear as itself in "Date & Time". replace changes the string in place, hence the copy;
        // the accessible name keeps the plain caption.
        QString shown = caption;
        grid->addWidget(Caption(parent, shown.replace(QLatin1Char('&'), QStringLiteral("&&")), edit), row, 0);
        grid->addWidget(edit, row, 1, 1, 3);
        ++row;
        return edit;
    };
    ledUnitDateTime = add("ledUnitDateTime", 388, QStringLiteral("Analyzer Date & Time"));
    edtSiteId = add("edtSiteId", 0, QStringLiteral("Site Id"));
    edtSite = add("edtSite", 1, QStringLiteral("Site"));
    edtLocation = add("edtLocation", 2, QStringLiteral("Location"));
    ledCurrAnaState = add("ledCurrAnaState", 402, QStringLiteral("Analysis State"));
    ledCurrAnaStream = add("ledCurrAnaStream", kRunType, QStringLiteral("Current Analysis"));
    ledCurrAnaTime = add("ledCurrAnaTime", 506, QStringLiteral("Analysis Time"));

    // Run number and total share one row, as in "3 of 5", so they cannot go through add, which
    // gives each edit a row and lets it span three columns.
    ledCurrAnaRunNumber = ReadOnlyEdit(parent, "ledCurrAnaRunNumber", 393, QStringLiteral("Run Number"));
    edCurrAnaTotalRuns = ReadOnlyEdit(parent, "edCurrAnaTotalRuns", 394, QStringLiteral("Total runs"));
    grid->addWidget(Caption(parent, QStringLiteral("Run Number"), ledCurrAnaRunNumber), row, 0);
    grid->addWidget(ledCurrAnaRunNumber, row, 1);
    grid->addWidget(Caption(parent, QStringLiteral("of"), edCurrAnaTotalRuns), row, 2);
    grid->addWidget(edCurrAnaTotalRuns, row, 3);
    ++row;

    ledPAA = add("ledPAA", 1556, QStringLiteral("PAA"));
    edtRawmV = add("edtRawmV", 482, QStringLiteral("Raw mV"));
    ledCurrAnaDVDT = add("ledCurrAnaDVDT", 397, QStringLiteral("dV/dt"));
    ledCurrAnaMV = add("ledCurrAnaMV", 396, QStringLiteral("mV"));
    ledCurrAnaZeroOffset = add("ledCurrAnaZeroOffset", 398, QStringLiteral("Zero Offset"));
    ledCurrAnaCalibrationGain = add("ledCurrAnaCalibrationGain", 399, QStringLiteral("Calibration Gain"));
    ledCurrAnaSensorLEDCurrent = add("ledCurrAnaSensorLEDCurrent", 401, QStringLiteral("Sensor LED Current"));
    ledCurrAnaSensorTemp = add("ledCurrAnaSensorTemp", 400, QStringLiteral("Sensor Temperature"));
    labTapeRemain = add("labTapeRemain", 520, QStringLiteral("Tape Remaining"));
    RunCounter = add("RunCounter", 29, QStringLiteral("Run Counter"));
    SequencerState = add("SequencerState", 1431, QStringLiteral("Sequencer State"));
    grid->setRowStretch(row, 1);

    // A handler that sets its bool to false shows its own text in place of the raw value. The one
    // for RunCounter ignores that flag: the plain count stays on display and the change serves the
    // reports.
    ledCurrAnaState->OnDBPointValueChanged = [this](QObject *, const char *v, bool &d) { ledCurrAnaStateDBPointValueChanged(v, d); };
    ledCurrAnaStream->OnDBPointValueChanged = [this](QObject *, const char *v, bool &d) { ledCurrAnaStreamDBPointValueChanged(v, d); };
    ledCurrAnaRunNumber->OnDBPointValueChanged = [this](QObject *, const char *v, bool &d) { ledCurrAnaRunNumberDBPointValueChanged(v, d); };
    ledUnitDateTime->OnDBPointValueChanged = [this](QObject *, const char *v, bool &d) { ledUnitDateTimeDBPointValueChanged(v, d); };
    SequencerState->OnDBPointValueChanged = [this](QObject *, const char *v, bool &d) { SequencerStateDBPointValueChanged(v, d); };
    RunCounter->OnDBPointValueChanged = [this](QObject *, const char *v, bool &) { RunCounterDBPointValueChanged(v); };
}

QFrame *TfraWW::BuildResultPanel(int stream)
{
    const int i = stream - 1;
    const StreamIds &ids = kStreams[i];
    auto *panel = new QFrame(this);
    LastResultPan[i] = panel;
    panel->setObjectName(QStringLiteral("LastResultPan%1").arg(stream));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAccessibleName(QStringLiteral("Stream %1 Last Results").arg(stream));
    auto *grid = new QGridLayout(panel);

    auto *active = new QLabel(panel);
    active->setObjectName(stream == 1 ? QStringLiteral("labStream") : QStringLiteral("labStream%1").arg(stream));
    QFont bold = active->font();
    bold.setBold(true);
    active->setFont(bold);
    active->setStyleSheet(QStringLiteral("color: red"));
    active->hide();
    labStream[i] = active;
    grid->addWidget(active, 0, 0, 1, 2);

    auto suffix = [stream](const char *stem) { return QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(stream); };
    const QString heading = stream == 1 ? QStringLiteral("Stream 1 Last Results in ")
                                        : QStringLiteral("Stream %1 Last Results in").arg(stream);
    glAnalysisUnit[i] = Bind(new TKEdit(panel), "", ids.units);
    glAnalysisUnit[i]->setObjectName(suffix("glAnalysisUnit"));
    // Stands until the units point brings a value. ReportContent copies this text as the unit of
    // the result.
    glAnalysisUnit[i]->setText(QStringLiteral("PPM"));
    glAnalysisUnit[i]->setReadOnly(true);
    glAnalysisUnit[i]->setFrame(false);
    glAnalysisUnit[i]->setAccessibleName(QStringLiteral("Stream %1 analysis units").arg(stream));
    auto *head = new QHBoxLayout;
    head->addWidget(Caption(panel, heading, glAnalysisUnit[i]));
    head->addWidget(glAnalysisUnit[i]);
    grid->addLayout(head, 1, 0, 1, 2);

    int row = 2;
    // Makes one result row. Each edit joins resultEdits_, which ActivatePage walks to apply a new
    // number of places; an edit left out would keep its old format until its next notification.
    auto add = [&](const char *stem, TDbId id, const QString &caption) {
        const QString name = suffix(stem);
        TKEdit *edit = ReadOnlyEdit(panel, "", id, QStringLiteral("Stream %1 %2").arg(stream).arg(caption));
        edit->setObjectName(name);
        grid->addWidget(Caption(panel, caption, edit), row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
        edit->OnDBPointValueChanged = [this, edit](QObject *, const char *v, bool &d) { LastResultDBPointValueChanged(edit, v, d); };
        resultEdits_.push_back(edit);
        return edit;
    };
    edtLastNormal[i] = add("edtLastNormal", ids.normal, QStringLiteral("Sample"));
    edtLastRef[i] = add("edtLastRef", ids.ref, QStringLiteral("Reference1"));
    edtLastRef2[i] = add("edtLastRef2", ids.ref2, QStringLiteral("Reference2"));
    edtLastZero[i] = add("edtLastZero", ids.zero, QStringLiteral("Zero"));
    edtLastCal[i] = add("edtLastCal", ids.cal, QStringLiteral("Calibration"));
    edtLastGain[i] = add("edtLastGain", ids.gain, QStringLiteral("Gain"));
    edtLastZeroOffset[i] = add("edtLastZeroOffset", ids.zeroOffset, QStringLiteral("Zero Offset"));
    return panel;
}

// Holds bound controls that serve as listeners and are not meant to be seen. streamNo keeps
// CurrentStream up to date, SystemAlarm gives the report its alarm state, and the schedule edits
// colour the visible results.
void TfraWW::BuildHidden()
{
    auto *hidden = new QWidget(this);
    hidden->setObjectName(QStringLiteral("pnlHidden"));
    hidden->hide();

    streamNo = Bind(new TKLabel(hidden), "streamNo", kCurrentStream);
    streamNo->OnDBPointValueChanged = [this](QObject *, const char *v, bool &d) { lblStreamNoDBPointValueChanged(v, d); };
    lblStream = Bind(new TKLabel(hidden), "lblStream", 20);
    lblStream->OnDBPointValueChanged = [this](QObject *, const char *v, bool &d) { lblStreamDBPointValueChanged(v, d); };
    SystemAlarm = Bind(new TKImage(hidden), "SystemAlarm", kSystemAlarm);
    SystemAlarm->OnDBPointValueChanged = [this](QObject *, const char *) { SystemAlarmDBPointValueChanged(SystemAlarm); };
    TrendedReading = ReadOnlyEdit(hidden, "TrendedReading", 39, QStringLiteral("Trended Reading"));

    // The sequencer mode buttons only follow their point; the page never writes it.
    MSOn = Bind(new TKRadioButton(hidden), "MSOn", 1609);
    MSOn->setText(QStringLiteral("Manual Sequencer"));
    MSOff = Bind(new TKRadioButton(hidden), "MSOff", 1609);
    MSOff->setText(QStringLiteral("Automatic Sequencer"));
    MSOff->TrueValue = QStringLiteral("False");
    for (TKRadioButton *b : {MSOn, MSOff})
        b->OnPutToDatabase = [](QObject *, bool &doDefault, char) { doDefault = false; };

    for (int s = 0; s < 4; ++s) {
        for (int k = 0; k < 6; ++k) {
            // For s = 1 and k = 2 this gives edtStream2RefSCH, bound to point 1398.
            const QString name = QStringLiteral("edtStream%1%2").arg(s + 1).arg(QLatin1String(kScheduleNames[k]));
            TKEdit *edit = ReadOnlyEdit(hidden, "", kStreams[s].schedule[k], name);
            edit->setObjectName(name);
            schedule[s][k] = edit;
        }
        // Sample, Reference 1, Reference 2, Zero and Calibration colour their result edits;
        // the Total Sulphur schedule has no edit to colour.
        const std::pair<int, TKEdit *> coloured[] = {
            {0, edtLastNormal[s]}, {2, edtLastRef[s]}, {3, edtLastRef2[s]}, {4, edtLastZero[s]}, {5, edtLastCal[s]}};
        // The handler copies the pointer in result, because the array coloured ends with this pass
        // of the loop while the handler lives on with its edit.
        for (auto [k, result] : coloured)
            schedule[s][k]->OnDBPointValueChanged = [this, result](QObject *, const char *v, bool &d) {
                ScheduleDBPointValueChanged(result, v, d);
            };
    }
}

void TfraWW::ActivatePage()
{
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    // The list is emptied before the page's own points go in, so that points of a page shown
    // earlier do not stay on the scan.
    scan.Clear();
    for (TDbId id : ScanIds())
        scan.AddPoint(id);
    scan.SetPage(kExpressPage, false, false);
    // From here on schedule notifications may colour the result edits; those that came while the
    // flag was set left the colours alone.
    Initialising = false;

    // Indexed by the number of places, so 2 gives "0.00". The array size follows kMaxPlaces:
    // raising that limit calls for more texts here, since the added entries would be null
    // pointers.
    static const char *const formats[dispplace::kMaxPlaces + 1] = {"0", "0.0", "0.00", "0.000", "0.0000"};
    ResultFormat = QString::fromLatin1(formats[dispplace::Places()]);
    // The logon reads the results before the page's first activation, and the Global page
    // may have chosen other places since the last one: what is already shown takes the
    // format now rather than at the next poll. An edit still empty has nothing read yet.
    DataBase *db = DataBase::Instance();
    for (TKEdit *edit : resultEdits_)
        if (!edit->text().isEmpty() && db->FindPoint(edit->DbId))
            edit->ShowText(FormatResult(pagehost::FloatValue(db->GetPointText(edit->DbId).c_str())));
}

QString TfraWW::FormatResult(double value) const
{
    // '.' as decimal point whatever the desktop's region, as on every page and in every
    // edit, so that a result shown can be typed back.
    if (ResultFormat.isEmpty())
        return platform::FloatToStr(value);
    // Counts the characters behind the point: "0.000" has 5 characters with the point at index 1,
    // so 5 - 1 - 1 = 3 decimals, and "0" has none. With "0.00" a value of 12.3456 becomes 12.35.
    // Before the first activation the format is empty and the general conversion above applies.
    const qsizetype point = ResultFormat.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : static_cast<int>(ResultFormat.size() - point - 1);
    return QString::number(value, 'f', decimals);
}

void TfraWW::LastResultDBPointValueChanged(TKEdit *edit, const char *value, bool &doDefault)
{
    // Without this the control's own display would put the raw text in place of the formatted one.
    doDefault = false;
    edit->ShowText(FormatResult(pagehost::FloatValue(value)));
}

void TfraWW::ScheduleDBPointValueChanged(TKEdit *result, const char *value, bool &doDefault)
{
    // During initialisation and for an empty value doDefault is left untouched, so the schedule
    // edit handles the value by itself and no colour changes.
    if (Initialising || !value || !*value)
        return;
    doDefault = false;
    const std::optional<int> v = pagehost::IntValue(value);
    if (!v)
        return;
    // 0 restores the button-face colour, 1 gives yellow and 2 cyan. Another number leaves the
    // colour that was there.
    switch (*v) {
    case 0: result->SetColor(result->palette().color(QPalette::Button)); break;
    case 1: result->SetColor(QColor(255, 255, 0)); break;
    case 2: result->SetColor(QColor(0, 255, 255)); break;
    default: break;
    }
}

// Point 392 counts streams from 0, the page from 1: value 2 shows "Stream 3 Active" on the third
// panel, hides the other labels and sets CurrentStream to 3. When StreamValue yields nothing,
// labels and CurrentStream stay as they were. RunNameId and ReportContent check the range of
// CurrentStream themselves.
void TfraWW::lblStreamNoDBPointValueChanged(const char *value, bool &doDefault)
{
    const std::optional<int> v = pagehost::StreamValue(value, doDefault);
    if (!v)
        return;
    const int n = *v + 1;
    for (int i = 0; i < 4; ++i) {
        if (i == *v) {
            labStream[i]->setText(QStringLiteral("Stream %1 Active").arg(n));
            labStream[i]->setEnabled(true);
        }
        labStream[i]->setVisible(i == *v);
    }
    CurrentStream = n;
}

void TfraWW::ledCurrAnaStreamDBPointValueChanged(const char *value, bool &doDefault)
{
    doDefault = false;
    DataBase *db = DataBase::Instance();
    // The read notifies point 392's controls, so CurrentStream is that of this run below.
    // A link error propagates to whoever caused this notification (normally the poll).
    db->ReadPoint(kCurrentStream);
    const std::optional<int> runType = pagehost::IntValue(value);
    if (!runType)
        return;
    // Turns the number into the name the database holds for it: stream 1 with run type 5 shows the
    // text of point 68. If there is no such point the edit keeps its earlier text, because the
    // default display is already off.
    if (const TDbId nameId = RunNameId(CurrentStream, *runType); nameId != 0 && db->FindPoint(nameId))
        ledCurrAnaStream->ShowText(QString::fromStdString(db->GetPointText(nameId)));
}

void TfraWW::ledCurrAnaStateDBPointValueChanged(const char *value, bool &doDefault)
{
    doDefault = false;
    const std::optional<int> v = pagehost::IntValue(value);
    // A number outside the table, or a text that is no number, falls back to the default display,
    // so an unknown state appears as it came instead of reading past the table.
    if (v && *v >= 0 && *v < static_cast<int>(std::size(kAnalysisStates)))
        ledCurrAnaState->ShowText(QString::fromLatin1(kAnalysisStates[*v]));
    else
        doDefault = true;
}

void TfraWW::ledCurrAnaRunNumberDBPointValueChanged(const char *value, bool &doDefault)
{
    doDefault = false;
    const std::optional<int> v = pagehost::IntValue(value);
    if (!v)
        return;
    // The total comes from the text of the neighbouring edit, that is, from what was last shown
    // for point 394. An empty or unreadable text counts as 0, meaning no total is known.
    const long long total = pagehost::IntValue(edCurrAnaTotalRuns->text().toUtf8().constData()).value_or(0);
    // The point counts runs from 0 and the page from 1, capped at the total: 2 of 5 shows 3, 5 of
    // 5 shows 5, and 5 without a total shows 6. The wider type keeps the + 1 from overflowing at
    // the largest int.
    const long long shown = (total != 0 && *v >= total) ? total : static_cast<long long>(*v) + 1;
    ledCurrAnaRunNumber->ShowText(QString::number(shown));
}

void TfraWW::ledUnitDateTimeDBPointValueChanged(const char *value, bool &doDefault)
{
    doDefault = false;
    if (!value || !*value) {
        ledUnitDateTime->ShowText(QString());
        return;
    }
    bool ok = false;
    const qulonglong token = QString::fromUtf8(value).trimmed().toULongLong(&ok);
    // A token has 32 bits. A larger number would lose its upper bits in the cast below and appear
    // as a wrong date.
    if (!ok || token > 0xFFFFFFFFull) {
        doDefault = true;  // not a time token: shown as it came
        return;
    }
    const platform::TDateTime when = pagehost::Host().TimestampTokenToDate(static_cast<uint32_t>(token));
    // ReportContent takes this text as the date of a report, so a change of the format changes the
    // reports too.
    ledUnitDateTime->ShowText(QLocale().toString(platform::DateTimeToQDateTime(when), QStringLiteral("MMMM d, yyyy h:mm:ss AP")));
}

void TfraWW::SequencerStateDBPointValueChanged(const char *value, bool &doDefault)
{
    doDefault = false;
    // A value without a known text leaves the edit as it was, since the default display is off by
    // then.
    if (const std::optional<QString> text = pagehost::SequencerStateText(value))
        SequencerState->ShowText(*text);
}

// Serves both the visible KImage1 and the hidden SystemAlarm, which are bound to the same point.
// State 1 is red and every other state green; ReportContent applies the same test for the alarm.
void TfraWW::SystemAlarmDBPointValueChanged(TKImage *lamp)
{
    imlSysAlarm.Show(lamp, lamp->State == 1 ? lamp::SysRed : lamp::SysGreen);
}

void TfraWW::lblStreamDBPointValueChanged(const char *value, bool &doDefault)
{
    pagehost::ShowStreamCount(value, doDefault);
}

// ---- The per-run sample report ----

void TfraWW::ReadReportSettings(QLineEdit *counter, bool printBox)
{
    // The leading :: selects the free function; without it the name would mean this method. If
    // there are no settings or no run limit, the page keeps all its earlier values and the counter
    // stays untouched.
    const std::optional<ReportSettings> s = ::ReadReportSettings(platform::DataFile(QStringLiteral("ReportConfig.xml")));
    if (!s || !s->RunLimit)
        return;
    RunLimit = *s->RunLimit;
    if (printBox) {
        if (RunLimit != 0)
            counter->show();
        counter->setText(s->RunLimitText);
    }
    // The run limit read above is already in force at this point; without a save limit, the old
    // save limit and the sample texts stay.
    if (!s->SaveLimit)
        return;
    SaveLimit = *s->SaveLimit;
    if (!printBox) {
        if (SaveLimit != 0)
            counter->show();
        counter->setText(s->SaveLimitText);
    }
    for (auto [from, to] : {std::pair{&s->SampleID, &SampleID}, std::pair{&s->RunType, &RunType},
                            std::pair{&s->LabID, &LabID}, std::pair{&s->ClientName, &ClientName},
                            std::pair{&s->SampleName, &SampleName}}) {
        // The first missing field ends the loop, so the order counts: with SampleID and RunType
        // present but LabID missing, the first two are taken, while LabID, ClientName and
        // SampleName keep their earlier values.
        if (!*from)
            break;
        *to = **from;
    }
}

void TfraWW::chkGenReportClick()
{
    if (!chkGenReport->isChecked()) {
        PrintArmed = false;
        return;
    }
    ReadReportSettings(edtPrintCount, true);
    // A new tick starts a new series, so the full limit just read is available again.
    PrintedCount = 0;
    PrintArmed = true;
}

void TfraWW::chkSaveReportClick()
{
    if (!chkSaveReport->isChecked()) {
        SaveArmed = false;
        return;
    }
    ReadReportSettings(edtSaveCount, false);
    platform::FileDialogSpec spec;
    spec.Title = QStringLiteral("Save Veltranix Report");
    spec.Filter = QStringLiteral("RPT File (*.rpt)|*.RPT");
    spec.FilterIndex = 1;
    // A cancelled dialog keeps the earlier base name, and saving is armed all the same. As
    // SavedCount restarts below, the file numbers begin at 0 again.
    if (platform::Dialogs().SaveDialog(spec))
        ReportBaseName = spec.FileName;
    SavedCount = 0;
    SaveArmed = true;
}

SampleReportContent TfraWW::ReportContent() const
{
    SampleReportContent c;
    c.LabID = LabID;
    c.SampleID = SampleID;
    c.SampleName = SampleName;
    c.ClientName = ClientName;
    // Date, result and units are copied from the edits, so the report carries them as the page
    // shows them, with the number of places in force there.
    c.DateTime = ledUnitDateTime->text();
    c.Stream = CurrentStream;
    if (CurrentStream == 1 || CurrentStream == 2) {
        c.Result = edtLastNormal[CurrentStream - 1]->text();
        c.Units = glAnalysisUnit[CurrentStream - 1]->text();
    }
    c.AlarmName = ReportAlarmName(kSystemAlarm, SystemAlarm->State == 1);
    return c;
}

void TfraWW::RunCounterDBPointValueChanged(const char *value)
{
    // Goes back to 1 and not to 0, because due takes 0 as the sign that no earlier count is there
    // to compare with.
    if (RunCountChanges > 10)
        RunCountChanges = 1;
    const double count = pagehost::FloatValue(value);
    // Both texts are bit masks, and a report needs at least one bit in common: 6 & 4 gives 4 and
    // allows it, 2 & 4 gives 0 and blocks it. A text that is no number counts as 0, so it blocks
    // reports too.
    const long long runTypes = pagehost::IntValue(CurrentRunTypes.toUtf8().constData()).value_or(0) &
                               pagehost::IntValue(RunType.toUtf8().constData()).value_or(0);
    // Holds the conditions shared by printing and saving. Both calls compare with the same
    // PreviousRunCount, which is why that field is updated after the second one.
    auto due = [&](bool armed, const TKCheckBox *box) {
        return count != PreviousRunCount && RunCountChanges > 0 && runTypes != 0 && armed && box->isChecked();
    };

    if (RunLimit == 0)
        PrintArmed = true;
    if (due(PrintArmed, chkGenReport)) {
        // The callback may be unset; the run still counts against the limit.
        if (PrintReport)
            PrintReport(ReportContent());
        ++PrintedCount;
        edtPrintCount->setText(QString::number(RunLimit - PrintedCount));
        // With a limit of 3 the counter shows 2, 1 and 0 after the three reports; the third one
        // disarms printing, unticks the box and hides the counter.
        if (PrintedCount >= RunLimit) {
            PrintArmed = false;
            PrintedCount = 0;
            chkGenReport->setChecked(false);
            edtPrintCount->hide();
        }
    }

    if (SaveLimit == 0)
        SaveArmed = true;
    if (due(SaveArmed, chkSaveReport)) {
        // The number goes straight behind the base name: Report0.rpt, then Report1.rpt.
        const QString path = ReportBaseName + QString::number(SavedCount) + QStringLiteral(".rpt");
        QString why;
        if (!WriteSampleReport(path, ReportContent(), &why))
            platform::Dialogs().MessageDlg(QStringLiteral("Unable to save the report file \"%1\".\n\n%2").arg(path, why),
                                           platform::MsgDlgType::Error, platform::mbOK);
        // Counts after a failed write as well, so the next run goes to the next file name instead
        // of trying the same one again.
        ++SavedCount;
        edtSaveCount->setText(QString::number(SaveLimit - SavedCount));
        if (SavedCount >= SaveLimit) {
            SaveArmed = false;
            SavedCount = 0;
            chkSaveReport->setChecked(false);
            edtSaveCount->hide();
        }
    }

    // The counter's whole part, kept within the range of the field.
    PreviousRunCount = static_cast<int>(std::clamp(std::trunc(count), -2147483648.0, 2147483647.0));
    // Comes after both checks: a call that enters with 0 merely stores the count, and later calls
    // can then report a change against it.
    ++RunCountChanges;
}
