#pragma once
// The Analog Input page: for each of the analyzer's four analog inputs a high and a low
// alarm (enable, limit, the relays and solenoids the alarm drives) and a calibration frame
// that shows the input's live reading and scales it: description, minimum, range, units
// and a two-point calibration that turns raw converter counts into the scaled value through
// a ratio and an offset, computed here and written to the analyzer with the points.
#include <QFrame>
#include <array>
#include <optional>

#include "controls/Kcomponentcommon.h"
#include "shell/framereg.h"

class QGroupBox;
class QLabel;
class QToolButton;
class TKAdvToolButton;
class TKCheckBox;
class TKEdit;
class TKLabel;
class TKLabeledEdit;

class TTfraAICalibration : public QFrame {
    Q_OBJECT
public:
    // The frame of input i (0 to 3): its captions and points.
    TTfraAICalibration(int input, QWidget *owner = nullptr);

    int Input() const { return input_; }
    // The points the frame shows, in the order the page's scan list takes them.
    std::array<TDbId, 12> ShownPoints() const;
    // The live readings the poll refreshes: value, ratio percent, mA and raw.
    std::array<TDbId, 4> LivePoints() const;

    // The two-state "Calibrate AIn" button: down unlocks the scaled edits and captures.
    void btnCalibrateAI1Click();
    // The raw reading becomes the raw zero (or span), then the calibration is written.
    void btnCaptureZeroClick();
    void btnCaptureSpanClick();
    // Writes the scaled and raw zero and span with the ratio and offset computed from
    // them, all or nothing: every text is checked first, and a text that is no number, or
    // equal raw zero and span, writes nothing and says why. Texts not given are the edits'.
    // True when the writes were queued.
    bool WriteCalibration(std::optional<QString> rawZero = std::nullopt, std::optional<QString> rawSpan = std::nullopt);

    // The scaling as the analyzer applies it (scaled = raw x ratio + offset), computed in
    // single precision from the two points; none when the raw counts are equal or a result
    // lies beyond single precision.
    struct Scaling {
        float ratio;
        float offset;
    };
    static std::optional<Scaling> ComputeScaling(float scaledZero, float scaledSpan, float rawZero, float rawSpan);

    TDbId RatioId = 0;
    TDbId OffsetId = 0;

    QGroupBox *gbInput = nullptr;
    QGroupBox *gbCalibration = nullptr;
    TKAdvToolButton *btnCalibrateAI1 = nullptr;
    TKLabeledEdit *edAIDesc1 = nullptr;
    TKLabeledEdit *edAIMin1 = nullptr;
    TKLabeledEdit *edAIRange1 = nullptr;
    TKLabeledEdit *edAIValue = nullptr;
    TKLabeledEdit *edAIUnits = nullptr;
    TKEdit *edRawZero = nullptr;
    TKEdit *edRawSpan = nullptr;
    TKEdit *edScaledZero = nullptr;
    TKEdit *edScaledSpan = nullptr;
    TKEdit *edAIRaw = nullptr;
    TKEdit *edAI = nullptr;
    TKEdit *ledCalPercent = nullptr;
    QToolButton *btnCaptureZero = nullptr;
    QToolButton *btnCaptureSpan = nullptr;

private:
    // Capture: the raw reading, once connected and a whole count; otherwise says why.
    std::optional<QString> RawReading();
    static void Refuse(const QString &text);

    int input_;
};

class TfrAnalogInputs : public QFrame, public ShellPage {
    Q_OBJECT
public:
    static constexpr int kScanPage = 14;

    explicit TfrAnalogInputs(QWidget *owner = nullptr);

    void ActivatePage() override;

    struct Alarm {
        TKCheckBox *enable = nullptr;
        TKEdit *limit = nullptr;
        std::array<TKCheckBox *, 14> actions{};  // relays 1-6 (bits 0-5), solenoids 1-8 (bits 8-15)
    };
    // High alarms of inputs 1-4, then low alarms of inputs 1-4.
    std::array<Alarm, 8> Alarms;
    std::array<TTfraAICalibration *, 4> Frames{};
    TKLabel *streams = nullptr;
};
