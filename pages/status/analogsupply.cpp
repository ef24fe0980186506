/*
 * Builds and runs the calibration frame of one analog supply. The constructor creates the widgets,
 * locks them and binds supply 1; SetSupply rebinds the same widgets to another supply's points. A
 * set point reaches the analyzer by two single-edit paths: Enter goes straight to WriteEdit, while
 * an arrow step must first pass ArrowChanging and is then written by ArrowClick. The capture
 * button checks the four edits with CheckSetPoint before it writes them in a fixed order. The two
 * arrow handlers share busy_, so a step that arrives during a write is refused.
 */
#include "pages/status/analogsupply.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/Kadvtoolbutton.h"
#include "controls/Kedit.h"
#include "controls/Klabelededit.h"
#include "controls/Kupdown.h"
#include "pages/common/pagehelpers.h"

namespace {

constexpr int kHelpContext = 592;
constexpr int kMaxCount = 65535;

// A whole decimal count as typed; nothing for any other text.
std::optional<int> Count(const QString &text)
{
    // The whole text must parse, so "12a", "3.5" and an empty edit give nullopt. The range is not
    // tested here: "70000" comes back as 70000 and is left to the limits set on the edit.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

TKEdit *SetPointEdit(QWidget *parent, const char *name, const QString &accessible, bool voltage)
{
    auto *edit = new TKEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(accessible);
    edit->UseDatabase = true;
    edit->SetDataType(voltage ? dtFloat : dtPosInt);
    edit->RangeLow = voltage ? TfmAnalogSupply::kMinVolts : 0;
    // 65535 has an exact float value, so the cast does not move the upper limit.
    edit->RangeHigh = voltage ? TfmAnalogSupply::kMaxVolts : static_cast<float>(kMaxCount);
    edit->SetRangeEdit(true);
    edit->setMaximumWidth(90);
    // Locked until btnCalibrateAS1Click finds the toggle down.
    edit->setEnabled(false);
    return edit;
}

} // namespace

TfmAnalogSupply::TfmAnalogSupply(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("fmAnalogSupply"));
    gbSupply = new QGroupBox(this);
    gbSupply->setObjectName(QStringLiteral("gbAnalogSupply"));
    auto *grid = new QGridLayout(gbSupply);

    btnCalibrateAS1 = new TKAdvToolButton(gbSupply);
    btnCalibrateAS1->setObjectName(QStringLiteral("btnCalibrateAS1"));
    btnCalibrateAS1->setCheckable(true);
    btnCalibrateAS1->HelpContextTERVO = kHelpContext;
    // Connected to toggled, not clicked, so a state change made in code with setChecked also locks
    // or unlocks the set points.
    connect(btnCalibrateAS1, &QToolButton::toggled, this, [this] { btnCalibrateAS1Click(); });

    edASDesc1 = new TKLabeledEdit(gbSupply);
    edASDesc1->setObjectName(QStringLiteral("edASDesc1"));
    edASDesc1->UseDatabase = true;
    edASDesc1->setMaxLength(6);
    edASDesc1->setMaximumWidth(90);
    grid->addWidget(btnCalibrateAS1, 0, 0);
    grid->addWidget(edASDesc1->EditLabel(), 1, 0);
    grid->addWidget(edASDesc1, 1, 1);

    grid->addWidget(new QLabel(QStringLiteral("Voltage"), gbSupply), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Raw"), gbSupply), 2, 2);
    edOutputVoltage = SetPointEdit(gbSupply, "edOutputVoltage", QStringLiteral("Output Voltage"), true);
    edOutputRaw = SetPointEdit(gbSupply, "edOutputRaw", QStringLiteral("Output Raw"), false);
    edFailSafeCurrent = SetPointEdit(gbSupply, "edFailSafeCurrent", QStringLiteral("Bypass Voltage"), true);
    edFailSafePos = SetPointEdit(gbSupply, "edFailSafePos", QStringLiteral("Bypass Raw"), false);

    lblOutput = new QLabel(QStringLiteral("Output"), gbSupply);
    lblOutput->setObjectName(QStringLiteral("lblOutput"));
    lblOutput->setBuddy(edOutputVoltage);
    labFailSafe = new QLabel(QStringLiteral("Bypass Position"), gbSupply);
    labFailSafe->setObjectName(QStringLiteral("labFailSafe"));
    labFailSafe->setBuddy(edFailSafeCurrent);

    struct Row {
        QLabel *label;
        TKEdit *voltage, *raw;
        // A reference to the frame's own pointer, which is still null when the table is built. The
        // loop creates the arrow and stores it in KUpDown2 or KUpDown4 through it.
        TKUpDown *&arrow;
        const char *arrowName;
    };
    const Row rows[] = {{lblOutput, edOutputVoltage, edOutputRaw, KUpDown2, "KUpDown2"},
                        {labFailSafe, edFailSafeCurrent, edFailSafePos, KUpDown4, "KUpDown4"}};
    int r = 3;
    for (const Row &row : rows) {
        row.label->setEnabled(false);
        grid->addWidget(row.label, r, 0);
        grid->addWidget(row.voltage, r, 1);
        auto *raw = new QHBoxLayout;
        raw->setSpacing(0);
        raw->addWidget(row.raw);
        row.arrow = new TKUpDown(gbSupply);
        row.arrow->setObjectName(QString::fromLatin1(row.arrowName));
        row.arrow->setAccessibleName(row.raw->accessibleName() + QStringLiteral(" Arrows"));
        // Position plus offset is the count: -32768 stands for 0, 0 for 32768 and 32767 for 65535.
        // Range and AssociatedControlOffset must change together.
        row.arrow->setRange(-kArrowOffset, kArrowOffset - 1);
        row.arrow->setSingleStep(1);
        row.arrow->setValue(0);
        row.arrow->AssociatedControlOffset = kArrowOffset;
        row.arrow->SetAssociatedControl(row.raw);
        row.arrow->setEnabled(false);
        // The handlers outlive the constructor while rows does not, so they capture this copy of
        // the pointer and not the row.
        TKEdit *edit = row.raw;
        row.arrow->OnChanging = [this, edit](QObject *, int16_t, int) { return ArrowChanging(edit); };
        row.arrow->OnClick = [this, edit](QObject *, int) { ArrowClick(edit); };
        raw->addWidget(row.arrow);
        raw->addStretch();
        grid->addLayout(raw, r, 2);
        ++r;
    }
    for (TKEdit *edit : {edOutputVoltage, edOutputRaw, edFailSafeCurrent, edFailSafePos})
        edit->OnKeyPress = [edit](QObject *, char &key) {
            if (key == '\r')
                WriteEdit(edit);
        };

    btnCaptureCalibration = new QToolButton(gbSupply);
    btnCaptureCalibration->setObjectName(QStringLiteral("btnCaptureCalibration"));
    btnCaptureCalibration->setText(QStringLiteral("Capture Calibration"));
    btnCaptureCalibration->setAccessibleName(QStringLiteral("Capture Calibration"));
    btnCaptureCalibration->setEnabled(false);
    connect(btnCaptureCalibration, &QToolButton::clicked, this, [this] { btnCaptureCalibrationClick(); });
    grid->addWidget(btnCaptureCalibration, r, 1, 1, 2, Qt::AlignLeft);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gbSupply);
    // The toggle starts up, so this call gives the edits their locked colour. It touches every
    // set-point control and must stay after the last of them is created.
    btnCalibrateAS1Click();
    // The values follow the member order of Points, where the bypass position comes before the
    // bypass voltage: 1027 goes to edFailSafePos and 1030 to edFailSafeCurrent.
    SetSupply(1, {1031, 1029, 1027, 1030, 1203});
}

// The number n only enters the captions, while the points alone decide what is read and written,
// so the caller must pass a matching pair. The toggle keeps its state.
void TfmAnalogSupply::SetSupply(int n, const Points &points)
{
    gbSupply->setTitle(QStringLiteral("Analog Supply %1 Calibration").arg(n));
    btnCalibrateAS1->setText(QStringLiteral("Calibrate AS%1").arg(n));
    btnCalibrateAS1->setAccessibleName(btnCalibrateAS1->text());
    edASDesc1->EditLabel()->setText(QStringLiteral("Supply %1 Description:").arg(n));
    edASDesc1->setAccessibleName(QStringLiteral("Supply %1 Description").arg(n));
    edASDesc1->DbId = points.description;
    edOutputVoltage->DbId = points.outputVoltage;
    edOutputRaw->DbId = points.outputRaw;
    edFailSafeCurrent->DbId = points.bypassVoltage;
    edFailSafePos->DbId = points.bypassPosition;
}

void TfmAnalogSupply::btnCalibrateAS1Click()
{
    const bool down = btnCalibrateAS1->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{edOutputVoltage, edOutputRaw, edFailSafeCurrent, edFailSafePos,
                                                        lblOutput, labFailSafe, btnCaptureCalibration, KUpDown2, KUpDown4})
        w->setEnabled(down);
    // Locked edits take the button colour of the palette, so they blend into the frame; unlocked
    // ones get the normal entry background.
    const QColor colour = palette().color(down ? QPalette::Base : QPalette::Button);
    for (TKEdit *edit : {edOutputVoltage, edOutputRaw, edFailSafeCurrent, edFailSafePos})
        edit->SetColor(colour);
}

bool TfmAnalogSupply::ArrowChanging(TKEdit *edit)
{
    if (busy_)
        return false;
    // A count that is not a whole number in range is reported by the edit; the arrow stays
    // and nothing is written.
    if (!Count(edit->text())) {
        edit->ReportError(QStringLiteral("Invalid number"));
        return false;
    }
    // The result is inverted: true from DoEdits refuses the step. The whole-number test above has
    // to come first, since it gives its own message.
    return !edit->DoEdits();
}

void TfmAnalogSupply::ArrowClick(TKEdit *edit)
{
    // The edit shows the stepped count; writing it pumps messages, so a click meanwhile
    // is refused rather than run inside this one.
    busy_ = true;
    // Clears the flag on every way out, an exception included; a flag left set would make
    // ArrowChanging refuse all later steps.
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{busy_};
    WriteEdit(edit);
}

void TfmAnalogSupply::WriteEdit(TKEdit *edit)
{
    // Id 0 means the edit is bound to no point, and nothing is sent. The UTF-8 buffer is a
    // temporary that lives only until the call returns.
    if (edit->DbId != 0)
        pagehost::WriteSinglePoint(static_cast<int16_t>(edit->DbId), edit->text().toUtf8().constData());
}

bool TfmAnalogSupply::CheckSetPoint(TKEdit *edit)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) {
        edit->ReportError(QStringLiteral("This field is required."));
        return false;
    }
    // Only the two counts get the whole-number test, so "12.5" is refused in a raw edit but goes
    // on to DoEdits in a voltage edit.
    if (edit->DataType() == dtPosInt && !Count(text)) {
        edit->ReportError(QStringLiteral("Invalid number"));
        return false;
    }
    return !edit->DoEdits();
}

void TfmAnalogSupply::btnCaptureCalibrationClick()
{
    TKEdit *const order[] = {edOutputVoltage, edOutputRaw, edFailSafeCurrent, edFailSafePos};
    // The checks stop at the first bad edit, so one error is reported at a time and the write loop
    // below is not reached.
    for (TKEdit *edit : order)
        if (!CheckSetPoint(edit))
            return;
    for (TKEdit *edit : order)
        WriteEdit(edit);
}
