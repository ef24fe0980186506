#pragma once
// One of the analyzer's two analog supplies: its description and the voltage and raw
// converter position it outputs in operation and in bypass. A two-state button unlocks the
// set points; each one is then stepped with its arrow or typed and confirmed with Enter,
// and every step or confirmation is written to the analyzer at once, so that a technician
// can trim the output while measuring it. "Capture Calibration" writes all four.
#include <QFrame>

#include "controls/Kcomponentcommon.h"

class QGroupBox;
class QLabel;
class QToolButton;
class TKAdvToolButton;
class TKEdit;
class TKLabeledEdit;
class TKUpDown;

class TfmAnalogSupply : public QFrame {
    Q_OBJECT
public:
    // The analyzer's voltage range of a supply; a set point outside it is refused.
    static constexpr float kMinVolts = 3;
    static constexpr float kMaxVolts = 23;
    // The arrows show position + offset, so their signed 16-bit positions cover the
    // unsigned 16-bit counts 0 to 65535.
    static constexpr int kArrowOffset = 32768;

    struct Points {
        TDbId outputVoltage, outputRaw, bypassPosition, bypassVoltage, description;
    };

    explicit TfmAnalogSupply(QWidget *owner = nullptr);

    // Makes the frame supply n (1 or 2) with its points: captions and bindings.
    void SetSupply(int n, const Points &points);

    // The calibrate toggle: down unlocks the set points, their arrows and the capture.
    void btnCalibrateAS1Click();
    // Writes the four set points, operating voltage first, once every one of them is valid.
    void btnCaptureCalibrationClick();

    QGroupBox *gbSupply = nullptr;
    TKAdvToolButton *btnCalibrateAS1 = nullptr;
    TKLabeledEdit *edASDesc1 = nullptr;
    QLabel *lblOutput = nullptr;
    QLabel *labFailSafe = nullptr;
    TKEdit *edOutputVoltage = nullptr;
    TKEdit *edOutputRaw = nullptr;
    TKEdit *edFailSafeCurrent = nullptr;  // the bypass voltage
    TKEdit *edFailSafePos = nullptr;      // the bypass position
    // The arrows of the two raw counts. The voltages have none: a count stepped into a
    // voltage edit would be written as a voltage.
    TKUpDown *KUpDown2 = nullptr;
    TKUpDown *KUpDown4 = nullptr;
    QToolButton *btnCaptureCalibration = nullptr;

private:
    // An arrow's step is allowed only from a valid count (the arrow first takes up a
    // count typed or reported since its last step); the stepped count is then written.
    bool ArrowChanging(TKEdit *edit);
    void ArrowClick(TKEdit *edit);
    // Enter in a set-point edit (its own check has passed): writes the edit's text.
    static void WriteEdit(TKEdit *edit);
    // The edit holds a valid set point (a voltage in range, a count 0 to 65535); when it
    // does not, the edit reports why.
    static bool CheckSetPoint(TKEdit *edit);

    bool busy_ = false;
};
