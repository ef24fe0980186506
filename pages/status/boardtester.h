#pragma once
// The Maintenance page: direct control of the analyzer's outputs for wiring tests and
// calibration. Point 332 ("Direct Board Control Enable") switches the analyzer's direct
// control mode; while it is on, the fourteen switch boxes drive the six relays and eight
// solenoids and the six calibration frames drive the six analog outputs. The lamps show
// the outputs as the analyzer reports them, the pulse count the tape encoder.
//
// Only the user's own action writes: a value the analyzer reports updates the boxes and
// lamps and writes nothing, and a reported 332 "True" is acted on (the warning, the write)
// only while the page is the current one. Direct control always ends when the page is
// left: the shell calls ClearDirectControl on a tab change, a logoff, the program's close,
// and reports a link lost while direct control was on.
//
// The page also holds the three firmware merge steps in a group that stays hidden.
#include <QFrame>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "database/idatabaseglue.h"
#include "pages/common/lampicons.h"
#include "shell/framereg.h"

class QGroupBox;
class TfraAOCalibration;
class TKAdvToolButton;
class TKCheckBox;
class TKImage;
class TKLabel;
class TKLabeledEdit;
class MergeSteps;

class TfraBoardTester : public QFrame, public ShellPage {
    Q_OBJECT
public:
    static constexpr int kPage = 9;
    static constexpr TDbId kDirectControl = 332;
    static constexpr TDbId kConfirmation = 333;
    static constexpr TDbId kPulseCount = 327;

    explicit TfraBoardTester(QWidget *owner = nullptr);
    ~TfraBoardTester() override;

    // ShellPage
    void ActivatePage() override;
    // Ends direct control as the page is left: every frame that set a bypass point
    // releases both, point 332 is written "False", and the box, the switches and the
    // calibration controls are switched off. A write that does not reach the analyzer is
    // reported.
    void ClearDirectControl() override;
    // Direct control is on, or a frame holds a bypass point.
    bool DirectControlActive() const override;
    // The link was lost while direct control was on: nothing can be written, so the user
    // is told that the outputs may still be forced; the page shows direct control off.
    void DirectControlLost() override;

    // The scan list of the page, in order.
    static const std::vector<TDbId> &ScanIds();

    // Handlers.
    void DirectControlEnableClick();
    void DirectControlEnableDBPointValueChanged(const char *value, bool &doDefault);
    void SwitchClick(int index);  // 0 to 5 relays 1 to 6, 6 to 13 solenoids 1 to 8
    void imRelayDBPointValueChanged(TKImage *lamp);
    void lblStream2DBPointValueChanged(const char *value, bool &doDefault);

    bool Loading() const { return loading_; }
    // The page is shown and its scan page is the database's current one.
    bool IsCurrent() const;

    TKCheckBox *DirectControlEnable;
    TKLabeledEdit *PulseCount;
    std::array<TfraAOCalibration *, 6> fraAOCalibration{};
    std::array<TKImage *, 6> imRelay{};
    std::array<TKCheckBox *, 6> ckRelay{};
    std::array<TKImage *, 8> imSolenoid{};
    std::array<TKCheckBox *, 8> ckSolenoid{};
    TKLabel *lblStream2;
    QGroupBox *gbUpgrade;
    TKAdvToolButton *btnReadOldConfig, *btnWriteFirmware, *btnMergeFirmware;
    MergeSteps &Merge() const { return *merge_; }

private:
    // The box and lamp of switch index (relays first, then solenoids).
    TKCheckBox *Box(int index) const;
    TKImage *Lamp(int index) const;
    // Enables or disables the fourteen switch boxes and the frames' calibrate toggles.
    void SetFamilies(bool on);
    // Writes the point; a write not done (failed, cancelled, never run) first runs undo,
    // which puts back what the page showed before the user's click, then ends the handler
    // (maintenance::WriteFailed).
    void Write(TDbId id, const QString &text, const std::function<void()> &undo = {});
    // Unticks the box without acting on the change.
    void UntickQuietly();
    // The page shows direct control off, without writing: box unticked, switches and
    // calibration controls disabled, no bypass held.
    void SwitchOffQuietly();

    TImageList imlAlarms{TImageList::Alarms};
    std::unique_ptr<MergeSteps> merge_;
    bool loading_ = true;
    bool shown_ = false;      // activated, and not left since
    bool reported_ = false;   // the box is taking a value the analyzer reported
    bool quiet_ = false;      // the box is being unticked by the page itself
};
