#pragma once
// The Factory page: the manufacturer's settings of the analyzer (sensor, sensor port, stream
// count, total run counter, the two analog supplies, the low-tape alarm with its actions,
// the colour-card values) and four manufacturer actions (configuration defaults, wiping
// the archive, wiping the event log, resetting the update-mode password). Its content
// stays hidden behind a notice until the main window has accepted the factory access code.
#include <QFrame>
#include <array>

#include "shell/framereg.h"

class QComboBox;
class QGroupBox;
class QLabel;
class TKAdvToolButton;
class TKCheckBox;
class TKComboBox;
class TKLabel;
class TKLabeledEdit;
class TfmAnalogSupply;
class TfraPort;

class TfraFactory : public QFrame, public ShellPage {
    Q_OBJECT
public:
    static constexpr int kScanPage = 8;
    static constexpr int kLowTapeId = 511;
    static constexpr int kLowTapeActionsId = 512;

    explicit TfraFactory(QWidget *owner = nullptr);

    void ActivatePage() override;
    // Shows the content (the notice hidden) or only the notice.
    void ShowContent(bool show) override;
    // Disables or enables the page's own controls (those inside groups and frames keep
    // their state).
    void LockControls(bool lock) override;

    void butResetDefaultConfig();
    void btnWipeClick();
    void btnWipeLogClick();
    void btnResetPwClick();

    TKLabel *Kcomment = nullptr;
    QGroupBox *Sensor = nullptr;
    TKLabeledEdit *edtSampleBoxCarSize = nullptr;
    TKLabeledEdit *edtADCSampelRate = nullptr;
    TKCheckBox *chkDiffEnable = nullptr;
    TKLabeledEdit *edtTargetDiodVolt = nullptr;
    TKLabeledEdit *edtMaxDiodeCurrent = nullptr;
    QGroupBox *gbSerPort2 = nullptr;
    TfraPort *fraPortX = nullptr;
    QLabel *lblStreams = nullptr;
    TKComboBox *cbStreams = nullptr;
    TKLabeledEdit *RunCounter = nullptr;
    QGroupBox *gbAnalogSupply = nullptr;
    TfmAnalogSupply *fmAnalogSupply1 = nullptr;
    TfmAnalogSupply *fmAnalogSupply2 = nullptr;
    QGroupBox *gbTapeAlarm = nullptr;
    TKCheckBox *LowTape = nullptr;
    // Relays 1-6 (bits 0-5), then solenoids 1-8 (bits 8-15) of point 512.
    std::array<TKCheckBox *, 14> LowTapeActions{};
    TKLabeledEdit *txtColorCardMV = nullptr;
    TKLabeledEdit *txtColorCardPDG = nullptr;
    TKLabel *lblStream2 = nullptr;
    TKAdvToolButton *butWriteConfigFlash = nullptr;
    TKAdvToolButton *btnWipe = nullptr;
    TKAdvToolButton *btnWipeLog = nullptr;
    TKAdvToolButton *btnResetPw = nullptr;

private:
    // The user's click on "Low Tape": written at once while the page is current.
    void LowTapeClick();
    // A value of point 511 arrived: the action boxes are locked while the alarm is enabled.
    void LowTapeDBPointValueChanged(const char *value);
    // The user chose a stream count: lowering it asks first, as the write then drops the
    // sequencer entries (and, for one stream, the timer runs) of the streams that go.
    void cbStreamsChosen(int index);

    // The stream count the analyzer reported last (streams less one; -1 before any).
    int reportedStreams_ = -1;
    // The choice shown before the user's last one, which a refused lowering goes back to.
    int chosenStreams_ = -1;
};

// Plugs the Factory page into the main window's frame registry; the program entry calls it
// before it builds the main window.
void InstallFactoryPage();
