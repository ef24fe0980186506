/*
 * Lets the user set up eight alarms and calibrate four analog inputs. Edits and check boxes are
 * bound to database points, so values reported for those points reach the screen through them. A
 * capture or the Enter key leads to WriteCalibration, which checks the edits' texts, has
 * ComputeScaling derive ratio and offset, and queues all six values as one command. The page's
 * constructor must give each frame its RatioId and OffsetId, because the frame's own constructor
 * leaves them at 0. ActivatePage then rebuilds the shared scan list from the ids that the frames
 * report.
 */
#include "pages/config/analoginputs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/pointcommands.h"
#include "controls/Kadvtoolbutton.h"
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

constexpr int kHelpContext = 592;
// Counts up to this limit convert to float exactly, so comparing two of them after the conversion
// in WriteCalibration is still an exact comparison.
constexpr int kMaxCount = 65535;

// Points of input i (0 to 3).
TDbId RawZeroId(int i) { return static_cast<TDbId>(1496 + 9 * i); }
// Each input owns a block of nine consecutive ids: input 0 has 1496 to 1504 and input 1 starts at
// 1505. The two ids of a block without a function here, 1502 and 1503 for input 0, are the ratio
// and offset that the page's constructor assigns.
TDbId RawSpanId(int i) { return static_cast<TDbId>(1497 + 9 * i); }
TDbId ScaledZeroId(int i) { return static_cast<TDbId>(1498 + 9 * i); }
TDbId ScaledSpanId(int i) { return static_cast<TDbId>(1499 + 9 * i); }
TDbId RangeId(int i) { return static_cast<TDbId>(1500 + 9 * i); }
TDbId MinimumId(int i) { return static_cast<TDbId>(1501 + 9 * i); }
TDbId DescriptionId(int i) { return static_cast<TDbId>(1504 + 9 * i); }
// From here on the ids are grouped by quantity instead of by input, so the step is 1: the
// milliamps of inputs 0 to 3 are 1532 to 1535, directly followed by their raw counts from 1536.
TDbId MilliampsId(int i) { return static_cast<TDbId>(1532 + i); }
TDbId RawId(int i) { return static_cast<TDbId>(1536 + i); }
TDbId RatioPercentId(int i) { return static_cast<TDbId>(1540 + i); }
TDbId ValueId(int i) { return static_cast<TDbId>(1544 + i); }
TDbId UnitsId(int i) { return static_cast<TDbId>(1552 + i); }

// True when a cast of v to float gives a finite result. NaN and infinity fail the first test. A
// value such as 1e39, which is finite as a double, fails the second.
bool SingleRange(double v)
{
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

// A whole count 0 to 65535 as the analyzer's raw points hold it.
std::optional<int> Count(const QString &text)
{
    bool ok = false;
    // Base 10 is forced, so a leading zero does not mean octal: "0042" gives 42. Text such as
    // "12.5", or a number too large for int, clears ok.
    const int v = text.trimmed().toInt(&ok, 10);
    return ok && v >= 0 && v <= kMaxCount ? std::optional<int>(v) : std::nullopt;
}

// A number in the C locale that a single-precision value can hold.
std::optional<double> Number(const QString &text)
{
    double v = 0;
    // The range is tested here so that callers can narrow the result to float without a check of
    // their own.
    if (!platform::TryStrToFloat(text.trimmed(), v) || !SingleRange(v))
        return std::nullopt;
    return v;
}

// Makes an edit bound to point id. It has no visible caption, so the caller adds one with Caption,
// unlike LabeledEdit below, whose control brings its own label.
TKEdit *Edit(QWidget *parent, const char *name, const QString &accessible, TDbId id, TDataType type, bool readOnly)
{
    auto *edit = Named(Bind(new TKEdit(parent), id), name, accessible);
    edit->SetDataType(type);
    edit->setReadOnly(readOnly);
    edit->setMaximumWidth(100);
    return edit;
}

// The label belongs to the control but is not placed here. The caller has to put both EditLabel()
// and the edit into its layout.
TKLabeledEdit *LabeledEdit(QWidget *parent, const char *name, const QString &caption, TDbId id, TDataType type)
{
    auto *edit = Named(Bind(new TKLabeledEdit(parent), id), name, caption);
    edit->EditLabel()->setText(caption);
    edit->SetDataType(type);
    edit->setMaximumWidth(100);
    return edit;
}

} // namespace

// ---- TTfraAICalibration ----

TTfraAICalibration::TTfraAICalibration(int input, QWidget *owner) : QFrame(owner), input_(input)
{
    // Captions count inputs from 1, while the point id functions take the index from 0. Mixing
    // them up would bind the frame to its neighbour's points.
    const int n = input + 1;
    setObjectName(QStringLiteral("fraAICalibration%1").arg(n));
    setAccessibleName(QStringLiteral("Analog Input %1").arg(n));

    gbInput = new QGroupBox(QStringLiteral("Analog Input #%1").arg(n), this);
    gbInput->setObjectName(QStringLiteral("gbAnalogInput"));
    // Rows set close together, so the page fits the window at its opening size.
    auto *inputGrid = new QGridLayout(gbInput);
    inputGrid->setVerticalSpacing(2);
    inputGrid->setContentsMargins(6, 2, 6, 2);
    edAIDesc1 = LabeledEdit(gbInput, "edAIDesc1", QStringLiteral("Description"), DescriptionId(input), dtText);
    edAIDesc1->setMaxLength(6);
    edAIMin1 = LabeledEdit(gbInput, "edAIMin1", QStringLiteral("Minimum"), MinimumId(input), dtFloat);
    edAIRange1 = LabeledEdit(gbInput, "edAIRange1", QStringLiteral("Range"), RangeId(input), dtFloat);
    edAIValue = LabeledEdit(gbInput, "edAIValue", QStringLiteral("Value"), ValueId(input), dtFloat);
    edAIValue->setReadOnly(true);
    edAIUnits = LabeledEdit(gbInput, "edAIUnits", QStringLiteral("Engineering Units "), UnitsId(input), dtText);
    int row = 0;
    for (TKLabeledEdit *edit : {edAIDesc1, edAIMin1, edAIRange1, edAIValue, edAIUnits}) {
        inputGrid->addWidget(edit->EditLabel(), row, 0);
        inputGrid->addWidget(edit, row, 1);
        ++row;
    }

    gbCalibration = new QGroupBox(QStringLiteral("Analog Input %1 Calibration").arg(n), this);
    gbCalibration->setObjectName(QStringLiteral("gbAICalibration"));
    auto *grid = new QGridLayout(gbCalibration);
    grid->setVerticalSpacing(2);
    grid->setContentsMargins(6, 2, 6, 2);
    btnCalibrateAI1 = Named(new TKAdvToolButton(gbCalibration), "btnCalibrateAI1", QStringLiteral("Calibrate AI%1").arg(n));
    btnCalibrateAI1->setText(QStringLiteral("Calibrate AI%1").arg(n));
    btnCalibrateAI1->setCheckable(true);
    btnCalibrateAI1->HelpContextTERVO = kHelpContext;
    // The toggled signal comes after the state has changed, and also when code changes it, so the
    // handler can read isChecked() and the locks follow the button in both cases.
    connect(btnCalibrateAI1, &QToolButton::toggled, this, [this] { btnCalibrateAI1Click(); });
    grid->addWidget(btnCalibrateAI1, 0, 0, 1, 2);

    edRawZero = Edit(gbCalibration, "edRawZero", QStringLiteral("Raw Zero"), RawZeroId(input), dtPosInt, true);
    edRawSpan = Edit(gbCalibration, "edRawSpan", QStringLiteral("Raw Span"), RawSpanId(input), dtPosInt, true);
    edScaledZero = Edit(gbCalibration, "edScaledZero", QStringLiteral("Scaled Zero"), ScaledZeroId(input), dtFloat, false);
    edScaledSpan = Edit(gbCalibration, "edScaledSpan", QStringLiteral("Scaled Span"), ScaledSpanId(input), dtFloat, false);
    edAIRaw = Edit(gbCalibration, "edAIRaw", QStringLiteral("AI (Raw)"), RawId(input), dtInt, true);
    edAI = Edit(gbCalibration, "edAI", QStringLiteral("AI (mA)"), MilliampsId(input), dtFloat, true);
    ledCalPercent = Edit(gbCalibration, "ledCalPercent", QStringLiteral("Ratio"), RatioPercentId(input), dtFloat, true);
    ledCalPercent->setToolTip(QStringLiteral("Test value as a percent of full scale"));
    // The order here is the order on screen. The ratio has to stay last, because the percent sign
    // is placed on the last row filled by the loop.
    const struct {
        const char *caption;
        TKEdit *edit;
    } rows[] = {{"     Raw Zero", edRawZero},   {"     Raw Span", edRawSpan}, {"   Scaled Zero", edScaledZero},
                {"   Scaled Span", edScaledSpan}, {"      AI (Raw)", edAIRaw},  {"       AI (mA)", edAI},
                {"Ratio", ledCalPercent}};
    // Row 0 is taken by the calibrate button.
    row = 1;
    for (const auto &r : rows) {
        grid->addWidget(Caption(QString::fromLatin1(r.caption), r.edit, gbCalibration), row, 0);
        grid->addWidget(r.edit, row, 1);
        ++row;
    }
    // After the loop row is one past the last edit, so row - 1 is the ratio's row. The capture
    // buttons further down use row itself.
    grid->addWidget(new QLabel(QStringLiteral("%"), gbCalibration), row - 1, 2);

    for (TKEdit *edit : {edScaledZero, edScaledSpan}) {
        edit->OnKeyPress = [this](QObject *, char &key) {
            // Enter in either scaled edit writes the whole calibration, not just that edit's
            // value. With no arguments given, the raw counts are those already in the edits.
            if (key == '\r')
                Guard("Calibration", [this] { WriteCalibration(); });
        };
    }
    ledCalPercent->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        // The fraction of full scale as a whole percent, cut toward zero. The product is
        // first rounded to a millionth, so that a fraction such as 0.29 shows 29, not 28.
        const std::optional<double> v = Number(QString::fromUtf8(value ? value : ""));
        // For 0.29 the product 29000000 is rounded and divided to exactly 29 before the cut,
        // whereas 0.29 * 100 in double falls just short of 29. A fraction of 0.299 also gives 29,
        // and -0.299 gives -29.
        const double percent = v ? std::trunc(std::round(*v * 1e8) / 1e6) : 0;
        // The bound keeps the cast to long long below within its range. Returning before doDefault
        // is cleared leaves the display of the text to the control.
        if (!v || std::fabs(percent) > 1e15)
            return;  // shown as it came
        doDefault = false;
        ledCalPercent->setText(QString::number(static_cast<long long>(percent)));
    };
    edAI->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        doDefault = false;
        edAI->setText(QString::number(pagehost::FloatValue(value), 'f', 2));
    };
    // Shown until the first report arrives, in the same two-decimal form as the handler above
    // produces.
    edAI->setText(QStringLiteral("0.00"));

    btnCaptureZero = Named(new QToolButton(gbCalibration), "btnCaptureZero", QStringLiteral("Capture Zero"));
    btnCaptureZero->setText(QStringLiteral("Capture Zero"));
    btnCaptureSpan = Named(new QToolButton(gbCalibration), "btnCaptureSpan", QStringLiteral("Capture Span"));
    btnCaptureSpan->setText(QStringLiteral("Capture Span"));
    connect(btnCaptureZero, &QToolButton::clicked, this, [this] { Guard("Capture", [this] { btnCaptureZeroClick(); }); });
    connect(btnCaptureSpan, &QToolButton::clicked, this, [this] { Guard("Capture", [this] { btnCaptureSpanClick(); }); });
    auto *captures = new QHBoxLayout;
    captures->addWidget(btnCaptureZero);
    captures->addWidget(btnCaptureSpan);
    grid->addLayout(captures, row, 0, 1, 3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(gbInput);
    layout->addWidget(gbCalibration);
    layout->addStretch();
    // Puts the frame in its locked state, as the button starts unchecked. It must come after the
    // edits and capture buttons are created, since it uses their pointers.
    btnCalibrateAI1Click();
}

// Lists the points that have a control in this frame. Ratio and offset have none, so ActivatePage
// adds them on its own; a new bound control needs its id here to be scanned.
std::array<TDbId, 12> TTfraAICalibration::ShownPoints() const
{
    const int i = input_;
    return {DescriptionId(i), MinimumId(i), RangeId(i),       ValueId(i),          RawZeroId(i), RawSpanId(i),
            ScaledZeroId(i),  ScaledSpanId(i), RatioPercentId(i), MilliampsId(i), RawId(i),     UnitsId(i)};
}

// A subset of ShownPoints, so these ids are entered in both the primary and the secondary scan
// list.
std::array<TDbId, 4> TTfraAICalibration::LivePoints() const
{
    return {ValueId(input_), RatioPercentId(input_), MilliampsId(input_), RawId(input_)};
}

// Enables or disables the two capture buttons and the two scaled edits to match the button. The
// raw edits are not touched: they are read-only throughout and change only by a report or a
// capture.
void TTfraAICalibration::btnCalibrateAI1Click()
{
    const bool down = btnCalibrateAI1->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{btnCaptureZero, btnCaptureSpan, edScaledSpan, edScaledZero})
        w->setEnabled(down);
    // The background is set by hand to the input colour when unlocked and to the button colour
    // when locked, both taken from the frame's current palette.
    const QColor colour = palette().color(down ? QPalette::Base : QPalette::Button);
    edScaledZero->SetColor(colour);
    edScaledSpan->SetColor(colour);
}

void TTfraAICalibration::Refuse(const QString &text)
{
    platform::Dialogs().MessageDlg(text, platform::MsgDlgType::Warning, platform::mbOK);
}

// Supplies the count for both capture buttons. The connection is tested before the text is looked
// at, so a reading left over in the edit after a disconnect is not captured.
std::optional<QString> TTfraAICalibration::RawReading()
{
    if (!Host().Connected()) {
        Refuse(QStringLiteral("A calibration is captured from the analyzer's reading: log on first. Nothing was changed."));
        return std::nullopt;
    }
    const std::optional<int> raw = Count(edAIRaw->text());
    if (!raw) {
        Refuse(QStringLiteral("The raw reading \"%1\" is not a count from 0 to 65535. Nothing was written.")
                   .arg(edAIRaw->text()));
        return std::nullopt;
    }
    // Going through the number normalises the text: " 0042" is returned as "42", and that form is
    // later both shown and written.
    return QString::number(*raw);
}

void TTfraAICalibration::btnCaptureZeroClick()
{
    // Only the raw zero is passed, so the raw span comes from its edit. Capturing 1000 while Raw
    // Span shows 5000 calibrates with the pair 1000 and 5000.
    if (const std::optional<QString> raw = RawReading())
        WriteCalibration(raw, std::nullopt);
}

void TTfraAICalibration::btnCaptureSpanClick()
{
    if (const std::optional<QString> raw = RawReading())
        WriteCalibration(std::nullopt, raw);
}

std::optional<TTfraAICalibration::Scaling> TTfraAICalibration::ComputeScaling(float scaledZero, float scaledSpan,
                                                                              float rawZero, float rawSpan)
{
    // The values are held in single precision and each result is rounded to it as it is
    // stored, while every expression is worked out in double precision: the analyzer's
    // offset then matches the rounded ratio it is used with (1000 / 5000 counts for 4 / 20
    // give 0.0040000002 and -1.9e-7, not 0).
    const float d = rawSpan - rawZero;
    // With whole counts the subtraction is exact, so this catches equal counts and nothing else. A
    // negative difference is allowed: raw 5000 and 1000 for 4 and 20 give a ratio of about -0.004
    // and an offset of about 24.
    if (d == 0)
        return std::nullopt;
    const double ratio = (static_cast<double>(scaledSpan) - scaledZero) / d;
    // Checked before the cast to float in the next step. Scaled values of 3e38 and -3e38 over one
    // count give -6e38, which a double holds but a float does not.
    if (!SingleRange(ratio))
        return std::nullopt;
    // The offset can leave the range even if the ratio fits: a ratio of 1e38 at a raw zero of
    // 60000 needs an offset near -6e42.
    const double offset = static_cast<double>(scaledZero) - static_cast<double>(rawZero) * static_cast<float>(ratio);
    if (!SingleRange(offset))
        return std::nullopt;
    return Scaling{static_cast<float>(ratio), static_cast<float>(offset)};
}

// Runs in a fixed order: connection, texts, scaling, then the edits, then the command. Every
// refusal returns before an edit or a point is changed, so a new check belongs above the first
// setText.
bool TTfraAICalibration::WriteCalibration(std::optional<QString> rawZero, std::optional<QString> rawSpan)
{
    if (!Host().Connected()) {
        Refuse(QStringLiteral("The calibration is written to the analyzer: log on first. Nothing was written."));
        return false;
    }
    // Positions 0 and 1 are the scaled values, 2 and 3 the raw counts. The names, the k < 2 tests
    // and the arguments of ComputeScaling all rely on this order.
    const QString texts[4] = {edScaledZero->text().trimmed(), edScaledSpan->text().trimmed(),
                              rawZero.value_or(edRawZero->text()).trimmed(), rawSpan.value_or(edRawSpan->text()).trimmed()};
    const char *const names[4] = {"Scaled Zero", "Scaled Span", "Raw Zero", "Raw Span"};
    float values[4] = {};
    for (int k = 0; k < 4; ++k) {
        std::optional<double> v;
        if (k < 2)
            v = Number(texts[k]);
        else if (const std::optional<int> count = Count(texts[k]))
            v = *count;
        if (!v) {
            Refuse(QStringLiteral("The calibration was not written: %1 \"%2\" is not %3.")
                       .arg(QLatin1String(names[k]), texts[k],
                            k < 2 ? QStringLiteral("a number") : QStringLiteral("a count from 0 to 65535")));
            return false;
        }
        // Both parsers limit the range, so the narrowed value is finite.
        values[k] = static_cast<float>(*v);
    }
    const std::optional<Scaling> scaling = ComputeScaling(values[0], values[1], values[2], values[3]);
    // ComputeScaling gives the same empty result for two causes. Different raw counts mean that
    // the ratio or offset was out of range; what remains for the next test is equal counts.
    if (!scaling && values[2] != values[3]) {
        Refuse(QStringLiteral("The calibration was not written: the scaled values \"%1\" and \"%2\" give a ratio or an "
                              "offset beyond what the analyzer holds.")
                   .arg(texts[0], texts[1]));
        return false;
    }
    if (!scaling) {
        Refuse(QStringLiteral("The calibration was not written: Raw Zero and Raw Span are both %1, so no ratio can be "
                              "computed. Capture the zero and the span at two different inputs.")
                   .arg(texts[2]));
        return false;
    }
    // A captured count enters its edit only now that the whole set has been accepted, so a refused
    // capture leaves the previous count on display.
    if (rawZero)
        edRawZero->setText(texts[2]);
    if (rawSpan)
        edRawSpan->setText(texts[3]);

    // A queued write takes a 16-bit id and the value as text, so each id used here has to fit
    // int16_t.
    auto write = [](TDbId id, const QString &text) {
        return SinglePointWrite{static_cast<int16_t>(id), text.toStdString()};
    };
    // The scaled values go out as typed, apart from outer spaces, while ratio and offset are
    // formatted from their float values. All six travel in one command, which keeps the ratio and
    // offset together with the points they were computed from.
    std::vector<SinglePointWrite> points = {
        write(edScaledZero->DbId, texts[0]),
        write(edScaledSpan->DbId, texts[1]),
        write(edRawZero->DbId, texts[2]),
        write(edRawSpan->DbId, texts[3]),
        write(RatioId, platform::FloatToStr(scaling->ratio)),
        write(OffsetId, platform::FloatToStr(scaling->offset)),
    };
    MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
    // A missing command, or one of another type, gives a null pointer here, and then nothing is
    // queued.
    auto *command = dynamic_cast<WritePointsCommand *>(engine.FindCommand(cmdname::WritePoints));
    if (!command)
        return false;
    // The points must be set before the run, because RunCommand is given only the command's name.
    command->SetPoints(std::move(points));
    engine.RunCommand(cmdname::WritePoints);
    return true;
}

// ---- TfrAnalogInputs ----

TfrAnalogInputs::TfrAnalogInputs(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("frAnalogInputs"));
    setAccessibleName(QStringLiteral("Analog Input"));

    auto *alarms = new QGroupBox(QStringLiteral("Analog Inputs Alarm"), this);
    alarms->setObjectName(QStringLiteral("gbAnalogInputsAlarm"));
    auto *grid = new QGridLayout(alarms);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    grid->setContentsMargins(6, 2, 6, 2);
    // One heading row and close rows, so the page fits the window at its opening size below two
    // rows of tabs.
    grid->addWidget(new QLabel(QStringLiteral("Enabled"), alarms), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Limit"), alarms), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Actions: Relays"), alarms), 0, 2, 1, 6);
    grid->addWidget(new QLabel(QStringLiteral("Solenoids"), alarms), 0, 9, 1, 8);
    // Rows 0 to 3 are the high alarms and 4 to 7 the low ones, each with three ids: enable, limit
    // and actions. Row 5 is the low alarm of input 2: k is 1 and base is 1455 + 3 = 1458, so its
    // limit is 1459 and its actions are 1460.
    for (int a = 0; a < 8; ++a) {
        const bool high = a < 4;
        const int k = a % 4;
        const int n = k + 1;
        const TDbId base = static_cast<TDbId>((high ? 1443 : 1455) + 3 * k);
        const QString caption = QStringLiteral("Analog Input %1 %2 Limit").arg(n).arg(high ? QLatin1Char('>') : QLatin1Char('<'));
        Alarm &alarm = Alarms[static_cast<size_t>(a)];
        const int gridRow = a + 1;
        alarm.enable = Named(Bind(new TKCheckBox(alarms), base),
                             QStringLiteral("ckAlarmAI%1LEanble%2").arg(high ? QLatin1Char('H') : QLatin1Char('L')).arg(n).toLatin1().constData(),
                             caption);
        alarm.enable->setText(caption);
        grid->addWidget(alarm.enable, gridRow, 0);
        alarm.limit = Named(Bind(new TKEdit(alarms), static_cast<TDbId>(base + 1)),
                            QStringLiteral("edAlarmAI%1Limit%2").arg(high ? QLatin1Char('H') : QLatin1Char('L')).arg(n).toLatin1().constData(),
                            caption + QStringLiteral(" Value"));
        alarm.limit->SetDataType(dtFloat);
        alarm.limit->setMaximumWidth(80);
        grid->addWidget(alarm.limit, gridRow, 1);
        for (int b = 0; b < 14; ++b) {
            const bool relay = b < 6;
            const int number = relay ? b + 1 : b - 5;
            // All fourteen boxes of a row are bound to the same actions point; the watched bit
            // tells them apart.
            auto *box = Named(Bind(new TKCheckBox(alarms), static_cast<TDbId>(base + 2)),
                              QStringLiteral("ckAI%1%2%3%4").arg(high ? QLatin1Char('H') : QLatin1Char('L')).arg(n)
                                  .arg(relay ? QLatin1Char('R') : QLatin1Char('S')).arg(number).toLatin1().constData(),
                              QStringLiteral("%1 %2 %3").arg(caption, relay ? QStringLiteral("Relay") : QStringLiteral("Solenoid")).arg(number));
            box->setText(QString::number(number));
            // Relays take bits 0 to 5 and solenoids bits 8 to 15. The first solenoid is b = 6,
            // hence the shift by 2 over bits 6 and 7.
            box->WatchBitNumber = static_cast<TBitNum>(bnBit0 + (relay ? b : b + 2));
            alarm.actions[static_cast<size_t>(b)] = box;
            // Relays fill columns 2 to 7 and solenoids 9 to 16, leaving column 8 empty as a gap.
            // The spans of the headings above assume these columns.
            grid->addWidget(box, gridRow, relay ? 2 + b : 3 + b);
        }
    }
    // The empty last column takes up spare width, so the boxes stay close together when the window
    // grows.
    grid->setColumnStretch(18, 1);

    auto *frames = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto *frame = new TTfraAICalibration(i, this);
        // These fill the two free places in the input's block of nine ids. They have to be set
        // before the frame can write a calibration or be scanned.
        frame->RatioId = static_cast<TDbId>(1502 + 9 * i);
        frame->OffsetId = static_cast<TDbId>(1503 + 9 * i);
        Frames[static_cast<size_t>(i)] = frame;
        frames->addWidget(frame);
    }
    frames->addStretch();

    // Never visible: the label exists to be told when the stream count point changes, and its
    // handler passes the value on.
    streams = Named(Bind(new TKLabel(this), DataBase::kStreamsId), "streams", QStringLiteral("Stream count"));
    streams->hide();
    streams->OnDBPointValueChanged = [](QObject *, const char *value, bool &doDefault) {
        pagehost::ShowStreamCount(value, doDefault);
        doDefault = false;  // the hidden label keeps its caption
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addWidget(alarms);
    layout->addLayout(frames);
    layout->addStretch();
}

void TfrAnalogInputs::ActivatePage()
{
    // The scan list is shared through the database, so it is emptied first; otherwise points of
    // the page shown before would stay in it.
    ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    scan.Clear();
    // Covers the three points of all eight alarms: high 1443 to 1454, low 1455 to 1466. It has to
    // match the base formula in the constructor.
    for (int id = 1443; id <= 1466; ++id)
        scan.AddPoint(id);
    for (const TTfraAICalibration *frame : Frames)
        for (TDbId id : frame->ShownPoints())
            scan.AddPoint(id);
    for (const TTfraAICalibration *frame : Frames) {
        scan.AddPoint(frame->RatioId);
        scan.AddPoint(frame->OffsetId);
    }
    scan.AddPoint(DataBase::kStreamsId);
    // The four live readings of each frame are added a second time, as secondary points: 16 in
    // all.
    for (const TTfraAICalibration *frame : Frames)
        for (TDbId id : frame->LivePoints())
            scan.AddSecondaryPoint(id);
    scan.SetPage(kScanPage, true, false);
}
