/*
 * Builds and runs the calibration and test frame of one analog output. Each operator action goes
 * through Guarded to a handler that parses the edits, warns and stops on bad input, and otherwise
 * sends points through Write, which throws on failure so that the later steps do not run. The
 * output is driven either by a raw count, with the raw bypass on, or by a test percentage, with
 * the factory bypass on; RawBypassOn and FactoryBypassOn remember which was last set.
 * SetDirectControl and the calibrate toggle together decide whether the controls are enabled. The
 * names cross the captions: the edRaw edits hold currents and the edScaled edits hold counts.
 */
#include "pages/status/aocalibration.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "controls/Kadvtoolbutton.h"
#include "controls/Kedit.h"
#include "controls/Klabelededit.h"
#include "controls/Kupdown.h"
#include "pages/status/maintenancecommands.h"
#include "platform/convert.h"
#include "platform/named.h"

using platform::Named;

namespace {

constexpr int kCountOffset = 32768;
constexpr int kMaxCount = 65535;
const QColor clWindow(255, 255, 255);
const QColor clScrollBar(200, 200, 200);

// A handler of this file: nothing it throws leaves the slot.
void Guarded(const std::function<void()> &handler)
{
    maintenance::Guarded(handler, QStringLiteral("The calibration step stopped on an unexpected error."));
}

TKAdvToolButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = Named(new TKAdvToolButton(parent), name, caption);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// E is the edit class to create, TKEdit or TKLabeledEdit. The limits are stored in either case,
// but range decides whether the range check is switched on; the meter readings pass false.
template <class E>
E *NumberEdit(QWidget *parent, const char *name, const QString &accessible, TDataType type, bool range, float low,
              float high)
{
    auto *edit = Named(new E(parent), name, accessible);
    edit->SetDataType(type);
    edit->RangeLow = low;
    edit->RangeHigh = high;
    edit->SetRangeEdit(range);
    edit->setMaximumWidth(80);
    return edit;
}

TKUpDown *Arrows(QWidget *parent, const char *name, TKEdit *edit, int low, int high, int position, int offset)
{
    // The accessible name is built from the edit's, so the edit must have been named before its
    // arrows are made.
    auto *arrows = Named(new TKUpDown(parent), name, edit->accessibleName() + QStringLiteral(" arrows"));
    arrows->setRange(low, high);
    arrows->setValue(position);
    // The edit shows position plus offset. The count arrows start at -32768 with offset 32768,
    // which is 0; the current and percent arrows use offset 0, so position and number are the
    // same.
    arrows->AssociatedControlOffset = offset;
    arrows->SetAssociatedControl(edit);
    return arrows;
}

// Puts an edit and its arrows into one grid cell. The layout moves both into the new box, whatever
// parent they were created with.
QWidget *WithArrows(QWidget *parent, QWidget *edit, TKUpDown *arrows)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(edit);
    row->addWidget(arrows);
    return box;
}

} // namespace

TfraAOCalibration::TfraAOCalibration(QWidget *owner, int output) : QFrame(owner)
{
    const QString n = QString::number(output);
    setObjectName(QStringLiteral("fraAOCalibration%1").arg(output));
    setAccessibleName(QStringLiteral("Analog Output %1 Calibration").arg(n));
    // Laid out tight: three frames side by side and two rows of them fit the main window
    // at its opening size.
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(3);

    btnCalibrateAO1 = Button(this, "btnCalibrateAO1", QStringLiteral("Calibrate AO%1").arg(n));
    btnCalibrateAO1->setCheckable(true);
    btnCalibrateAO1->HelpContextTERVO = 592;
    // Stays disabled until SetDirectControl(true), so no calibration can be started from the
    // button before direct control is reported.
    btnCalibrateAO1->setEnabled(false);
    main->addWidget(btnCalibrateAO1, 0, Qt::AlignLeft);

    gbCalibration = Named(new QGroupBox(QStringLiteral("Analog Output %1 Calibration").arg(n), this), "gbCalibration",
                          QStringLiteral("Analog Output %1 Calibration").arg(n));
    auto *grid = new QGridLayout(gbCalibration);
    grid->setContentsMargins(5, 4, 5, 4);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(3);
    labZero = new QLabel(QStringLiteral("Zero"), gbCalibration);
    labSpan = new QLabel(QStringLiteral("Span"), gbCalibration);
    labFailSafe = new QLabel(QStringLiteral("Fail-Safe"), gbCalibration);
    grid->addWidget(labZero, 0, 1);
    grid->addWidget(labSpan, 0, 2);
    grid->addWidget(labFailSafe, 0, 3);

    // Row "Scaled Value": the currents, 3 to 23 mA.
    edRawZero = NumberEdit<TKLabeledEdit>(gbCalibration, "edRawZero", QStringLiteral("Zero current"), dtFloat, true, 3, 23);
    edRawSpan = NumberEdit<TKEdit>(gbCalibration, "edRawSpan", QStringLiteral("Span current"), dtFloat, true, 3, 23);
    edFailSafeCurrent = NumberEdit<TKEdit>(gbCalibration, "edFailSafeCurrent", QStringLiteral("Fail-Safe current"),
                                           dtFloat, true, 3, 23);
    KUpDown4 = Arrows(gbCalibration, "KUpDown4", edRawZero, 3, 23, 3, 0);
    KUpDown5 = Arrows(gbCalibration, "KUpDown5", edRawSpan, 3, 23, 3, 0);
    KUpDown6 = Arrows(gbCalibration, "KUpDown6", edFailSafeCurrent, 3, 23, 3, 0);
    auto *scaledRow = new QLabel(QStringLiteral("Scaled Value"), gbCalibration);
    scaledRow->setWordWrap(true);  // on two lines where the frame is narrow
    scaledRow->setBuddy(edRawZero);
    // The row caption made above takes the place of the edit's own label, which would otherwise
    // show as well.
    edRawZero->EditLabel()->hide();
    grid->addWidget(scaledRow, 1, 0);
    grid->addWidget(WithArrows(gbCalibration, edRawZero, KUpDown4), 1, 1);
    grid->addWidget(WithArrows(gbCalibration, edRawSpan, KUpDown5), 1, 2);
    grid->addWidget(WithArrows(gbCalibration, edFailSafeCurrent, KUpDown6), 1, 3);

    // Row "Raw Value": the counts, 0 to 65535, stepped over the whole range by arrows of
    // -32768 to 32767 with the offset 32768.
    edScaledZero = NumberEdit<TKLabeledEdit>(gbCalibration, "edScaledZero", QStringLiteral("Zero count"), dtPosInt, true,
                                             0, kMaxCount);
    edScaledSpan = NumberEdit<TKEdit>(gbCalibration, "edScaledSpan", QStringLiteral("Span count"), dtPosInt, true, 0,
                                      kMaxCount);
    edFailSafePos = NumberEdit<TKLabeledEdit>(gbCalibration, "edFailSafePos", QStringLiteral("Fail-Safe count"), dtPosInt,
                                              true, 0, kMaxCount);
    // Matches the start position of the arrows below, where -32768 + 32768 is 0.
    for (TKEdit *count : {static_cast<TKEdit *>(edScaledZero), edScaledSpan, static_cast<TKEdit *>(edFailSafePos)})
        count->setText(QStringLiteral("0"));
    KUpDown1 = Arrows(gbCalibration, "KUpDown1", edScaledZero, -32768, 32767, -32768, kCountOffset);
    KUpDown2 = Arrows(gbCalibration, "KUpDown2", edScaledSpan, -32768, 32767, -32768, kCountOffset);
    KUpDown3 = Arrows(gbCalibration, "KUpDown3", edFailSafePos, -32768, 32767, -32768, kCountOffset);
    auto *rawRow = new QLabel(QStringLiteral("Raw Value"), gbCalibration);
    rawRow->setBuddy(edScaledZero);
    edScaledZero->EditLabel()->hide();
    edFailSafePos->EditLabel()->hide();
    grid->addWidget(rawRow, 2, 0);
    grid->addWidget(WithArrows(gbCalibration, edScaledZero, KUpDown1), 2, 1);
    grid->addWidget(WithArrows(gbCalibration, edScaledSpan, KUpDown2), 2, 2);
    grid->addWidget(WithArrows(gbCalibration, edFailSafePos, KUpDown3), 2, 3);

    btnOutputZero = Button(gbCalibration, "btnOutputZero", QStringLiteral("Output Zero"));
    btnOutputSpan = Button(gbCalibration, "btnOutputSpan", QStringLiteral("Output Span"));
    btnOutputFailSafe = Button(gbCalibration, "btnOutputFailSafe", QStringLiteral("Fail-Safe"));
    grid->addWidget(btnOutputZero, 3, 1);
    grid->addWidget(btnOutputSpan, 3, 2);
    grid->addWidget(btnOutputFailSafe, 3, 3);

    // Row "Meter Reading ": what the meter on the output shows, not bound to a point.
    labMeterReadingZero = NumberEdit<TKLabeledEdit>(gbCalibration, "labMeterReadingZero",
                                                    QStringLiteral("Zero meter reading"), dtFloat, false, 3, 23);
    edMeterReadingSpan = NumberEdit<TKEdit>(gbCalibration, "edMeterReadingSpan", QStringLiteral("Span meter reading"),
                                            dtFloat, false, 3, 23);
    edMeterReadingFS = NumberEdit<TKEdit>(gbCalibration, "edMeterReadingFS", QStringLiteral("Fail-Safe meter reading"),
                                          dtFloat, false, 3, 23);
    labMeterReadingZero->EditLabel()->hide();
    auto *meterRow = new QLabel(QStringLiteral("Meter Reading "), gbCalibration);
    meterRow->setWordWrap(true);
    meterRow->setBuddy(labMeterReadingZero);
    grid->addWidget(meterRow, 4, 0);
    grid->addWidget(labMeterReadingZero, 4, 1);
    grid->addWidget(edMeterReadingSpan, 4, 2);
    grid->addWidget(edMeterReadingFS, 4, 3);
    btnAutoCalZero = Button(gbCalibration, "btnAutoCalZero", QStringLiteral("Auto. Cal."));
    btnAutoCalSpan = Button(gbCalibration, "btnAutoCalSpan", QStringLiteral("Auto. Cal."));
    btnAutoCalFS = Button(gbCalibration, "btnAutoCalFS", QStringLiteral("Auto. Cal."));
    // The three buttons share one caption, so each gets an accessible name that tells its column.
    // This must follow Button, which passes the caption as the name.
    btnAutoCalZero->setAccessibleName(QStringLiteral("Auto. Cal. Zero"));
    btnAutoCalSpan->setAccessibleName(QStringLiteral("Auto. Cal. Span"));
    btnAutoCalFS->setAccessibleName(QStringLiteral("Auto. Cal. Fail-Safe"));
    grid->addWidget(btnAutoCalZero, 5, 1);
    grid->addWidget(btnAutoCalSpan, 5, 2);
    grid->addWidget(btnAutoCalFS, 5, 3);
    btnCaptureCalibration = Button(gbCalibration, "btnCaptureCalibration", QStringLiteral("Capture"));
    grid->addWidget(btnCaptureCalibration, 5, 0);
    main->addWidget(gbCalibration);

    gbTest = Named(new QGroupBox(QStringLiteral("Analog Output Test"), this), "gbTest", QStringLiteral("Analog Output Test"));
    auto *test = new QGridLayout(gbTest);
    test->setContentsMargins(5, 4, 5, 4);
    test->setHorizontalSpacing(3);
    ledCalTestPercent = NumberEdit<TKLabeledEdit>(gbTest, "ledCalTestPercent", QStringLiteral("Test (Percent)"), dtPosInt,
                                                  true, 0, 100);
    ledCalTestPercent->setText(QStringLiteral("0"));
    ledCalTestPercent->setToolTip(QStringLiteral("Test value as a percent of full scale"));
    ledCalTestPercent->EditLabel()->hide();
    udTest = Arrows(gbTest, "udTest", ledCalTestPercent, 0, 100, 0, 0);
    auto *percentCaption = new QLabel(QStringLiteral("Test (Percent)"), gbTest);
    percentCaption->setBuddy(ledCalTestPercent);
    btnOutputTest = Button(gbTest, "btnOutputTest", QStringLiteral("Output Test"));
    ledTestRaw = Named(new TKLabeledEdit(gbTest), "ledTestRaw", QStringLiteral("Test mA"));
    ledTestRaw->setReadOnly(true);
    ledTestRaw->setMaximumWidth(80);
    // Wide enough for a test current such as "12.345" where the frame is narrow.
    ledTestRaw->setMinimumWidth(ledTestRaw->fontMetrics().horizontalAdvance(QStringLiteral("00.000")) + 6);
    ledTestRaw->EditLabel()->hide();
    auto *testCaption = new QLabel(QStringLiteral("Test mA"), gbTest);
    testCaption->setBuddy(ledTestRaw);
    test->addWidget(percentCaption, 0, 0);
    test->addWidget(WithArrows(gbTest, ledCalTestPercent, udTest), 0, 1);
    test->addWidget(btnOutputTest, 0, 2);
    test->addWidget(testCaption, 0, 3);
    test->addWidget(ledTestRaw, 0, 4);
    main->addWidget(gbTest);

    // Handlers.
    auto on = [this](TKAdvToolButton *button, void (TfraAOCalibration::*handler)()) {
        connect(button, &QToolButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on(btnCalibrateAO1, &TfraAOCalibration::btnCalibrateAO1Click);
    on(btnOutputZero, &TfraAOCalibration::btnOutputZeroClick);
    on(btnOutputSpan, &TfraAOCalibration::btnOutputSpanClick);
    on(btnOutputFailSafe, &TfraAOCalibration::btnOutputFailSafeClick);
    on(btnCaptureCalibration, &TfraAOCalibration::btnCaptureCalibrationClick);
    on(btnAutoCalZero, &TfraAOCalibration::btnAutoCalZeroClick);
    on(btnAutoCalSpan, &TfraAOCalibration::btnAutoCalSpanClick);
    on(btnAutoCalFS, &TfraAOCalibration::btnAutoCalFSClick);
    on(btnOutputTest, &TfraAOCalibration::btnOutputTestClick);
    // The three count arrows share one handler, which finds its edit through the arrow's
    // associated control. Each lambda keeps its own arrow pointer.
    for (TKUpDown *count : {KUpDown1, KUpDown2, KUpDown3})
        count->OnClick = [this, count](QObject *, int) { Guarded([&] { udBitsClickb(count); }); };
    KUpDown4->OnClick = [this](QObject *, int) { Guarded([&] { ubBitsClicka(KUpDown4); }); };
    udTest->OnClick = [this](QObject *, int) { Guarded([&] { udTestClick(); }); };

    // A current arriving from the analyzer moves its arrows to it.
    const std::pair<TKEdit *, TKUpDown *> currents[] = {{edRawZero, KUpDown4}, {edRawSpan, KUpDown5},
                                                         {edFailSafeCurrent, KUpDown6}};
    for (const auto &[edit, arrows] : currents) {
        // The capture copies arrows under its own name because C++17 does not let a lambda capture
        // a structured binding directly.
        edit->OnDBPointValueChanged = [arrows = arrows](QObject *, const char *value, bool &) {
            double current = 0;
            // Text that is no number leaves the arrows where they are. The finite and size tests
            // come before the cast, since converting NaN or a huge value to int is undefined. The
            // fraction is dropped: 12.7 moves the arrows to 12.
            if (platform::TryStrToFloat(QString::fromUtf8(value), current) && std::isfinite(current)
                && std::fabs(current) < 32768)
                arrows->setValue(static_cast<int>(std::trunc(current)));
        };
    }

    // Enter writes the edit's point; in a meter reading it writes the set-point current
    // above it.
    WriteOnEnter(edScaledZero, edScaledZero);
    WriteOnEnter(edScaledSpan, edScaledSpan);
    WriteOnEnter(edFailSafePos, edFailSafePos);
    WriteOnEnter(edRawZero, edRawZero);
    WriteOnEnter(labMeterReadingZero, edRawZero);
    WriteOnEnter(edRawSpan, edRawSpan);
    WriteOnEnter(edMeterReadingSpan, edRawSpan);
    WriteOnEnter(edFailSafeCurrent, edFailSafeCurrent);
    WriteOnEnter(edMeterReadingFS, edFailSafeCurrent);

    // The toggle is up and the frame starts locked; this applies that state and its colours, so it
    // must come after every control exists.
    UpdateControls();
}

void TfraAOCalibration::WriteOnEnter(TKEdit *edit, TKEdit *written)
{
    edit->OnKeyPress = [written](QObject *, char &key) {
        // The id is looked up when the key is pressed, not when the handler is set, so an edit can
        // be bound to its point later. While the id is 0, Enter writes nothing.
        if (key != 13 || written->DbId == 0)
            return;
        Guarded([&] { Write(written->DbId, written->text().trimmed()); });
    };
}

void TfraAOCalibration::Write(TDbId id, const QString &text)
{
    // Turns a failed write into an exception, so a handler can list its writes in order without
    // testing each one; the first failure skips the rest, up to the Guarded around the handler.
    if (!maintenance::WriteSinglePoint(id, text))
        throw maintenance::WriteFailed{};
}

void TfraAOCalibration::SetDirectControl(bool on)
{
    // Set before the handler below runs, because UpdateControls combines this flag with the
    // toggle.
    directControl_ = on;
    btnCalibrateAO1->setEnabled(on);
    if (!on) {
        // The toggle is released too, so that direct control coming back does not unlock the frame
        // until the operator presses it again.
        btnCalibrateAO1->setChecked(false);
        ClearTestFields();
    }
    btnCalibrateAO1Click();
}

void TfraAOCalibration::ClearTestFields()
{
    // With direct control off no test and no calibration runs: nothing is left showing a
    // percentage, an expected current or a meter reading as if one still did.
    ledCalTestPercent->setText(QStringLiteral("0"));
    // The arrows go back to 0 along with the text, so the next step starts from the percentage
    // shown.
    udTest->setValue(0);
    for (QLineEdit *field : std::initializer_list<QLineEdit *>{ledTestRaw, labMeterReadingZero, edMeterReadingSpan,
                                                                edMeterReadingFS})
        field->clear();
}

bool TfraAOCalibration::ReleaseBypass()
{
    if (!BypassSet())
        return true;
    // Each result is kept in its own variable so that the second write is tried even when the
    // first fails; joining the two calls with && would skip it.
    const bool raw = maintenance::WriteSinglePoint(RawBypassId, QStringLiteral("False"), true);
    const bool factory = maintenance::WriteSinglePoint(FactoryBypassId, QStringLiteral("False"), true);
    RawBypassOn = false;
    FactoryBypassOn = false;
    return raw && factory;
}

void TfraAOCalibration::btnCalibrateAO1Click()
{
    UpdateControls();
}

void TfraAOCalibration::UpdateControls()
{
    // Both conditions are needed: a pressed toggle without direct control leaves everything
    // locked.
    const bool on = btnCalibrateAO1->isChecked() && directControl_;
    QWidget *controls[] = {btnOutputZero, btnOutputSpan, labZero, labSpan, labFailSafe, btnOutputFailSafe,
                           btnCaptureCalibration, btnOutputTest, btnAutoCalZero, btnAutoCalSpan, btnAutoCalFS,
                           KUpDown1, KUpDown2, KUpDown3, KUpDown4, KUpDown5, KUpDown6, udTest};
    for (QWidget *control : controls)
        control->setEnabled(on);
    TKEdit *edits[] = {edRawZero, edRawSpan, edScaledZero, edScaledSpan, edFailSafePos, ledCalTestPercent,
                       edFailSafeCurrent, labMeterReadingZero, edMeterReadingSpan, edMeterReadingFS};
    for (TKEdit *edit : edits) {
        edit->setEnabled(on);
        edit->SetColor(on ? clWindow : clScrollBar);
    }
    ledTestRaw->setEnabled(on);
}

std::optional<int> TfraAOCalibration::Count(TKEdit *edit, const QString &what) const
{
    bool ok = false;
    // Parsed in 64 bits and then held to 0 to 65535, so the cast to int below cannot change the
    // value. Empty text, "1.5" and "-1" all end in the warning.
    const qlonglong value = edit->text().trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > kMaxCount) {
        maintenance::Warn(QStringLiteral("The %1 \"%2\" is not a count from 0 to %3; nothing was written.")
                              .arg(what, edit->text())
                              .arg(kMaxCount));
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<double> TfraAOCalibration::Current(TKEdit *edit, const QString &what) const
{
    double value = 0;
    // "Not finite" covers infinity and NaN, which would otherwise run through the calculation in
    // AutoCal.
    if (!platform::TryStrToFloat(edit->text().trimmed(), value) || !std::isfinite(value)) {
        maintenance::Warn(QStringLiteral("The %1 \"%2\" is not a number; nothing was written.").arg(what, edit->text()));
        return std::nullopt;
    }
    return value;
}

std::optional<int> TfraAOCalibration::Percent() const
{
    bool ok = false;
    const int value = ledCalTestPercent->text().trimmed().toInt(&ok);
    // Both ends are allowed: 0 tests at zero and 100 at full scale.
    if (!ok || value < 0 || value > 100) {
        maintenance::Warn(QStringLiteral("The test percentage \"%1\" is not a number from 0 to 100; nothing was written.")
                              .arg(ledCalTestPercent->text()));
        return std::nullopt;
    }
    return value;
}

void TfraAOCalibration::btnOutputZeroClick() { OutputCount(edScaledZero); }
void TfraAOCalibration::btnOutputSpanClick() { OutputCount(edScaledSpan); }
void TfraAOCalibration::btnOutputFailSafeClick() { OutputCount(edFailSafePos); }
void TfraAOCalibration::btnAutoCalZeroClick() { AutoCal(edRawZero, labMeterReadingZero, edScaledZero); }
void TfraAOCalibration::btnAutoCalSpanClick() { AutoCal(edRawSpan, edMeterReadingSpan, edScaledSpan); }
void TfraAOCalibration::btnAutoCalFSClick() { AutoCal(edFailSafeCurrent, edMeterReadingFS, edFailSafePos); }

void TfraAOCalibration::OutputCount(TKEdit *countEdit)
{
    // The edit's accessible name, in lower case, becomes part of the warning, such as: The span
    // count "abc" is not a count from 0 to 65535.
    const std::optional<int> count = Count(countEdit, countEdit->accessibleName().toLower());
    if (!count)
        return;
    // The factory bypass is switched off and the raw bypass on before the count is sent. If either
    // switch fails, Write throws and the count is not written.
    Write(FactoryBypassId, QStringLiteral("False"));
    Write(RawBypassId, QStringLiteral("True"));
    FactoryBypassOn = false;
    RawBypassOn = true;
    Write(RawOutputId, QString::number(*count));
}

void TfraAOCalibration::btnCaptureCalibrationClick()
{
    // Everything is checked before the first write: a calibration is stored whole or not
    // at all.
    const auto zeroCurrent = Current(edRawZero, QStringLiteral("zero current"));
    if (!zeroCurrent)
        return;
    const auto spanCurrent = Current(edRawSpan, QStringLiteral("span current"));
    if (!spanCurrent)
        return;
    const auto zero = Count(edScaledZero, QStringLiteral("zero count"));
    if (!zero)
        return;
    const auto span = Count(edScaledSpan, QStringLiteral("span count"));
    if (!span)
        return;
    const auto failSafeCurrent = Current(edFailSafeCurrent, QStringLiteral("fail-safe current"));
    if (!failSafeCurrent)
        return;
    const auto failSafe = Count(edFailSafePos, QStringLiteral("fail-safe count"));
    if (!failSafe)
        return;

    // The texts are taken before the first write: a write that runs at once lets the
    // page's reads in, which refresh the edits.
    const QString currents[3] = {edRawZero->text().trimmed(), edRawSpan->text().trimmed(),
                                 edFailSafeCurrent->text().trimmed()};
    // Both bypasses are released first, which ends a running test or raw output before the new
    // calibration values arrive.
    Write(FactoryBypassId, QStringLiteral("False"));
    Write(RawBypassId, QStringLiteral("False"));
    FactoryBypassOn = false;
    RawBypassOn = false;
    // Currents go out as typed, apart from outer blanks, while counts are written from the parsed
    // number, so "00123" is sent as "123".
    Write(edRawZero->DbId, currents[0]);
    Write(edRawSpan->DbId, currents[1]);
    Write(edScaledZero->DbId, QString::number(*zero));
    Write(edScaledSpan->DbId, QString::number(*span));
    Write(edFailSafeCurrent->DbId, currents[2]);
    Write(edFailSafePos->DbId, QString::number(*failSafe));
    // The factor is the distance between the two counts and the offset is the zero count: zero
    // 10000 and span 50000 give 40000 and 10000. Both derive from values checked above, not from
    // the edits, which may have been refreshed by now.
    Write(ScalingFactorId, QString::number(*span - *zero));
    Write(ZeroOffsetId, QString::number(*zero));
}

// Scales the count by set point over meter reading, assuming the output is proportional to the
// count, and then drives the output with the result. Set point 4, reading 4.1 and count 10000 give
// 9756.09, cut to 9756. The operator can read the meter again and repeat.
void TfraAOCalibration::AutoCal(TKEdit *setPoint, TKEdit *meter, TKEdit *countEdit)
{
    const auto s = Current(setPoint, setPoint->accessibleName().toLower());
    if (!s)
        return;
    double m = 0;
    // A reading of zero or below is refused along with unreadable text: it is the divisor, and a
    // negative one would turn the sign of the count.
    if (!platform::TryStrToFloat(meter->text().trimmed(), m) || !std::isfinite(m) || m <= 0) {
        maintenance::Warn(QStringLiteral("Please input Meter Reading.\n") +
                          QStringLiteral("And make sure the Meter Reading field not zero.\n") +
                          QStringLiteral("This gives user a automatic calibration.\n"));
        return;
    }
    const auto c = Count(countEdit, countEdit->accessibleName().toLower());
    if (!c)
        return;
    const double result = std::trunc(*s / m * static_cast<double>(*c));
    // Written as a negated "inside" test so that NaN is refused too, as every comparison with NaN
    // is false. A tiny reading can push the quotient to infinity, which also ends here, before the
    // cast to int.
    if (!(result >= 0 && result <= kMaxCount)) {
        maintenance::Warn(QStringLiteral("The calculated count %1 is outside 0 to %2; nothing was written.")
                              .arg(platform::FloatToStr(result))
                              .arg(kMaxCount));
        return;
    }
    // The edit must be filled first, because OutputCount reads the count back from its text.
    countEdit->setText(QString::number(static_cast<int>(result)));
    OutputCount(countEdit);
}

QString TfraAOCalibration::FractionText(int percent)
{
    // The point takes a fraction, not a percentage: 25 is written as 0.25. TestUpdate forms its
    // fraction with the same long double product, so the value sent and the current shown agree.
    const long double fraction = static_cast<long double>(percent) * 0.01L;
    return platform::FloatToStr(static_cast<double>(fraction));
}

void TfraAOCalibration::TestUpdate(int percent, double zero, double span, bool currents)
{
    // Written before the display is changed: if the write throws, the expected current of a test
    // that was not sent does not appear.
    Write(ScaledOutputId, FractionText(percent));
    const double fraction = static_cast<double>(static_cast<long double>(percent) * 0.01L);
    // Without both currents the test still drives the output; only the expected current
    // cannot be shown.
    ledTestRaw->setText(currents ? platform::FloatToStr(zero + (span - zero) * fraction) : QString());
}

bool TfraAOCalibration::TestCurrents(double &zero, double &span) const
{
    // The span is not parsed when the zero fails, so the two outputs mean something only when the
    // result is true. Callers pass that result on to TestUpdate.
    return platform::TryStrToFloat(edRawZero->text().trimmed(), zero)
        && platform::TryStrToFloat(edRawSpan->text().trimmed(), span);
}

void TfraAOCalibration::btnOutputTestClick()
{
    const auto percent = Percent();
    if (!percent)
        return;
    double zero = 0;
    double span = 0;
    const bool currents = TestCurrents(zero, span);
    // The button writes both switches whatever the flags say, raw off before factory on, so a
    // press sets the test mode afresh. The percentage follows only after both have succeeded.
    Write(RawBypassId, QStringLiteral("False"));
    Write(FactoryBypassId, QStringLiteral("True"));
    RawBypassOn = false;
    FactoryBypassOn = true;
    TestUpdate(*percent, zero, span, currents);
}

void TfraAOCalibration::udTestClick()
{
    const auto percent = Percent();
    if (!percent)
        return;
    double zero = 0;
    double span = 0;
    const bool currents = TestCurrents(zero, span);
    // Unlike the button, a step writes a switch only when the flags say it is needed, so a run of
    // steps sends just the percentage. Each flag changes after its own write, so a failed switch
    // is tried again on the next step.
    if (RawBypassOn) {
        Write(RawBypassId, QStringLiteral("False"));
        RawBypassOn = false;
    }
    if (!FactoryBypassOn) {
        Write(FactoryBypassId, QStringLiteral("True"));
        FactoryBypassOn = true;
    }
    TestUpdate(*percent, zero, span, currents);
}

void TfraAOCalibration::udBitsClickb(TKUpDown *sender)
{
    // Writing can let other events in, and moving the arrows from here could call back, so a
    // nested call is dropped. The flag is shared with ubBitsClicka.
    if (Busy || !sender)
        return;
    Busy = true;
    // Lowers the flag on each early return and also when Write throws; otherwise the arrows would
    // stop responding after one failed write.
    struct Clear {
        bool &busy;
        ~Clear() { busy = false; }
    } clear{Busy};
    auto *edit = qobject_cast<TKEdit *>(sender->AssociatedControl());
    if (!edit)
        return;
    const auto count = Count(edit, edit->accessibleName().toLower());
    if (!count)
        return;
    const int position = sender->value();
    const int offset = sender->AssociatedControlOffset;
    // A gap of more than one step means the text did not come from the arrows. With position 0 and
    // offset 32768, a text of 40000 is 7232 away, so the arrows move to 7232 and 40000 is kept; a
    // text of 32767 is one step away and becomes 32768.
    if (std::abs(*count - position - offset) > std::max(1, sender->singleStep()))
        sender->setValue(*count - offset);  // typed meanwhile: the edit keeps its text
    else
        edit->setText(QString::number(position + offset));
    // Taken before the switches are written, since a page read let in by a write can refresh the
    // edit with another count.
    const QString driven = edit->text().trimmed();
    // The switches are sent only when the flags differ from raw output, so repeated steps write
    // just the count.
    if (!RawBypassOn) {
        Write(RawBypassId, QStringLiteral("True"));
        RawBypassOn = true;
    }
    if (FactoryBypassOn) {
        Write(FactoryBypassId, QStringLiteral("False"));
        FactoryBypassOn = false;
    }
    Write(RawOutputId, driven);
}

void TfraAOCalibration::ubBitsClicka(TKUpDown *sender)
{
    if (Busy || !sender)
        return;
    Busy = true;
    struct Clear {
        bool &busy;
        ~Clear() { busy = false; }
    } clear{Busy};
    QLineEdit *edit = sender->AssociatedControl();
    double current = 0;
    // Unreadable text ends the step without a warning. The size limit keeps the cast below within
    // the range of int, as in the handler for currents from the analyzer.
    if (!edit || !platform::TryStrToFloat(edit->text().trimmed(), current) || !std::isfinite(current)
        || std::fabs(current) >= 32768)
        return;
    const int value = static_cast<int>(std::trunc(current));
    // Compares whole milliamps: with the arrows at 3 and "12.7" in the edit, 12 is 9 away, so the
    // arrows jump to 12 and the text stays. Within one step the arrow's whole number replaces the
    // text. Only the display changes here; Enter or the capture button writes the current.
    if (std::abs(value - sender->value()) > std::max(1, sender->singleStep()))
        sender->setValue(value);
    else
        edit->setText(QString::number(sender->value()));
}
