#pragma once
// The Global page: site identification, live-reading switches, trend filter, purge time,
// versions, the paper-tape geometry, the bypass time-out, the global alarms with their
// relay and solenoid actions, and the GUI-only decimal places of the analysis results.
#include <QFrame>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "pages/common/dispplace.h"
#include "shell/framereg.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TKCheckBox;
class TKEdit;
class TKLabel;
class TKLabeledEdit;

class TfraAnalyzerGlobal : public QFrame, public ShellPage {
    Q_OBJECT
public:
    static constexpr int kScanPage = 2;

    // One global alarm: enable box, optional limit, 6 relay and 8 solenoid action boxes.
    struct AlarmRow {
        TKCheckBox *enable = nullptr;
        TKEdit *limit = nullptr;
        std::array<TKCheckBox *, 14> actions{};  // relays 1-6 (bits 0-5), solenoids 1-8 (bits 8-15)
    };

    explicit TfraAnalyzerGlobal(QWidget *owner = nullptr);

    void ActivatePage() override;
    bool Loading() const { return loading_; }

    // Handlers of the form's controls.
    void btnSWPAcceptClick();
    void rdMetricClick();
    void rdImperialClick();
    void btnTapeResetClick();
    void cbDispPlaceSelect();

    TKLabeledEdit *ledId, *ledSite, *ledLocation;
    TKCheckBox *LivePPM, *LivemVEnable, *BacklighLock;
    TKLabeledEdit *TrendFilterLength, *ledPurgeTime;
    TKLabeledEdit *FirmwareVersion, *RosettaVer, *SensorMVer;
    TKLabeledEdit *AdvanceLength, *AdvancePulses, *labTapeRemain;
    TKEdit *edtTapeMeasurementUnits;
    QLineEdit *StainWidth;
    TKEdit *CapstanDiameter;
    QLabel *CapstanLabel;
    QRadioButton *rdImperial, *rdMetric;
    QPushButton *btnSWPAccept, *btnAccept2, *btnTapeReset;
    TKEdit *edtTapeLengthResetor;
    TKCheckBox *chkBypassTimeout;
    TKEdit *edtBypassTimeoutActions;
    TKLabel *Streams;
    QComboBox *cbDispPlace;
    // In the order of the alarm table; the last row ("Low Tape") is hidden and disabled.
    std::vector<AlarmRow> Alarms;
    AlarmRow &Alarm(const QString &enableName);

private:
    QGroupBox *BuildGeneral();
    QGroupBox *BuildTape();
    QGroupBox *BuildAlarms();
    QGroupBox *BuildAutoTempCal();
    void ShowStainWidth(double first, const QString &second);
    void SelectUnit(bool metric);
    void SwitchUnit(bool metric);
    void SetTapeCaptions(bool metric);

    bool loading_ = true;
    bool unitFromReport_ = false;
    TKCheckBox *tapeLengthEnable_ = nullptr;
};
