#pragma once
// The calibration frame of one 4-20 mA analog output: drives the output with a raw
// digital-to-analog count while the engineer reads a meter, captures the zero, span and
// fail-safe counts with their currents, computes a count from a meter reading, and tests
// the calibrated output at a percentage of full scale. The Maintenance page embeds six
// of them and gives each its point ids.
//
// The frame writes single points through the command engine and reads nothing itself:
// its values arrive through its bound edits when the page's scan list is read. Its
// calibration controls, the count arrows among them, are usable only while its calibrate
// toggle is down and direct control is on. Every input a handler uses is checked before
// the handler writes anything, so a wrong entry writes nothing and is reported.
#include <QFrame>
#include <QString>
#include <optional>

#include "database/idatabaseglue.h"

class QGroupBox;
class QLabel;
class TKAdvToolButton;
class TKEdit;
class TKLabeledEdit;
class TKUpDown;

class TfraAOCalibration : public QFrame {
    Q_OBJECT
public:
    // output (1 to 6) names the captions; the owning page sets the point ids.
    explicit TfraAOCalibration(QWidget *owner = nullptr, int output = 1);

    // The frame's own points, set by the owning page.
    TDbId RawBypassId = 0;       // "True" while the frame drives a raw count
    TDbId RawOutputId = 0;       // the raw count driven
    TDbId ScalingFactorId = 0;   // span count less zero count, at a capture
    TDbId ZeroOffsetId = 0;      // the zero count, at a capture
    TDbId FactoryBypassId = 0;   // "True" while the frame tests at a fraction of full scale
    TDbId ScaledOutputId = 0;    // the test fraction, 0 to 1

    // What the frame last wrote to its two mode points.
    bool RawBypassOn = false;
    bool FactoryBypassOn = false;
    // A count arrow's click is being handled.
    bool Busy = false;

    // Direct control switched on or off by the page: the calibrate toggle follows it (off
    // releases the toggle), and the calibration controls with it. Off also ends any test:
    // the test percentage goes back to 0, the test current and the meter readings are
    // emptied.
    void SetDirectControl(bool on);
    bool DirectControl() const { return directControl_; }
    // Writes "False" to both mode points when the frame set either, so that nothing stays
    // forced; the flags are cleared. False when a write did not reach the analyzer (not
    // reported here).
    bool ReleaseBypass();
    bool BypassSet() const { return RawBypassOn || FactoryBypassOn; }

    // Handlers.
    void btnCalibrateAO1Click();
    void btnOutputZeroClick();
    void btnOutputSpanClick();
    void btnOutputFailSafeClick();
    void btnCaptureCalibrationClick();
    void btnAutoCalZeroClick();
    void btnAutoCalSpanClick();
    void btnAutoCalFSClick();
    void btnOutputTestClick();
    void udTestClick();
    void udBitsClickb(TKUpDown *sender);
    void ubBitsClicka(TKUpDown *sender);

    // The shortest text of the test fraction of a percentage (0.5 for 50, 1 for 100).
    static QString FractionText(int percent);

    QGroupBox *gbCalibration;
    TKAdvToolButton *btnCalibrateAO1;
    TKLabeledEdit *edRawZero;       // zero current, mA
    TKEdit *edRawSpan;              // span current, mA
    TKEdit *edFailSafeCurrent;      // fail-safe current, mA
    TKLabeledEdit *edScaledZero;    // zero count
    TKEdit *edScaledSpan;           // span count
    TKLabeledEdit *edFailSafePos;   // fail-safe count
    TKUpDown *KUpDown1, *KUpDown2, *KUpDown3;  // count arrows
    TKUpDown *KUpDown4, *KUpDown5, *KUpDown6;  // current arrows
    TKAdvToolButton *btnCaptureCalibration;
    TKAdvToolButton *btnOutputZero, *btnOutputSpan, *btnOutputFailSafe;
    TKLabeledEdit *labMeterReadingZero;
    TKEdit *edMeterReadingSpan, *edMeterReadingFS;
    TKAdvToolButton *btnAutoCalZero, *btnAutoCalSpan, *btnAutoCalFS;
    QGroupBox *gbTest;
    TKLabeledEdit *ledCalTestPercent;
    TKUpDown *udTest;
    TKAdvToolButton *btnOutputTest;
    TKLabeledEdit *ledTestRaw;

private:
    void OutputCount(TKEdit *countEdit);
    void AutoCal(TKEdit *setPoint, TKEdit *meter, TKEdit *countEdit);
    // Writes the test fraction and shows the expected current.
    void TestUpdate(int percent, double zero, double span, bool currents);
    // The zero and span currents; false when either is not a number.
    bool TestCurrents(double &zero, double &span) const;
    // Enter in an edit writes the text of the edit named.
    void WriteOnEnter(TKEdit *edit, TKEdit *written);
    void UpdateControls();
    void ClearTestFields();
    // The edit's text as a count 0 to 65535, a current, or a percentage 0 to 100; nothing
    // (and the reason shown) when it is not one.
    std::optional<int> Count(TKEdit *edit, const QString &what) const;
    std::optional<double> Current(TKEdit *edit, const QString &what) const;
    std::optional<int> Percent() const;
    // One single-point write, in call order.
    static void Write(TDbId id, const QString &text);

    QLabel *labZero, *labSpan, *labFailSafe;
    bool directControl_ = false;
};
