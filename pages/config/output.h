#pragma once
// The Outputs page: six relays and eight solenoids (description, fail-safe position, latch
// enable, latch state and acknowledge) and six analog outputs (description, minimum, range
// and the transmitted parameter chosen from the analog-output source list).
#include <QFrame>
#include <QPixmap>
#include <array>

#include "shell/framereg.h"

class QPushButton;
class TKCheckBox;
class TKComboBox;
class TKEdit;
class TKImage;
class TKLabel;
class TKLabeledEdit;
class TKRadioButton;

class TfraOutput : public QFrame, public ShellPage {
    Q_OBJECT
public:
    static constexpr int kScanPage = 5;
    static constexpr int kLatchedIcon = 2;
    static constexpr int kNotLatchedIcon = 3;

    struct DigitalOutput {
        QString label;  // "R1" ... "S8"
        TKLabeledEdit *name = nullptr;
        TKRadioButton *failSafeOff = nullptr, *failSafeOn = nullptr;
        TKCheckBox *latchEnable = nullptr;
        TKImage *latchState = nullptr;
        QPushButton *acknowledge = nullptr;
    };
    struct AnalogOutput {
        TKLabeledEdit *description = nullptr;
        TKEdit *minimum = nullptr, *range = nullptr;
        TKComboBox *parameter = nullptr;
    };

    explicit TfraOutput(QWidget *owner = nullptr);

    void ActivatePage() override;
    void RefillAnalogOutputFunctions() override;
    bool RefillPending() const { return refillPending_; }

    // Relays 1-6 then solenoids 1-8.
    std::array<DigitalOutput, 14> Digital;
    std::array<AnalogOutput, 6> Analog;
    TKLabel *lblStream2 = nullptr;
    // The latch-state icons; indexes 2 (latched) and 3 (not latched) are used.
    std::array<QPixmap, 4> imlAlarms;
    // The icon index an image shows (-1 before any value).
    static int IconIndex(const TKImage *image);

private:
    void FollowParameter(int output, const char *value, bool &doDefault);

    bool refillPending_ = true;
    // Per analog output, the source point id last reported, kept until the list holds it.
    std::array<int, 6> reportedSource_{-1, -1, -1, -1, -1, -1};
};
