#pragma once
// The analysis page: the analyzer's live state (date and time, identification, analysis
// state, run type and number, sensor readings, tape, run counter, sequencer state, system
// alarm) and, for each of four streams, its last results with gain, zero offset and units.
// It writes no point and queues no command; the main window's poll keeps it current.
// The same frame carries the per-run sample report, whose controls are hidden.
#include <QFrame>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "database/idatabaseglue.h"
#include "pages/common/lampicons.h"
#include "pages/status/samplereport.h"
#include "shell/framereg.h"

class QLabel;
class QLineEdit;
class TKCheckBox;
class TKEdit;
class TKImage;
class TKLabel;
class TKRadioButton;

class TfraWW : public QFrame, public ShellPage {
    Q_OBJECT
public:
    explicit TfraWW(QWidget *owner = nullptr);

    // Sets the point database's scan list and express page for this page and reloads the
    // result format from the decimal-places setting, in which the results already shown
    // are shown again; reads nothing itself.
    void ActivatePage() override;

    // Page state.
    QString ResultFormat;       // "0" to "0.0000"; empty: general format
    bool Initialising = true;   // until the first activation
    int CurrentStream = 0;      // 1 to 4 once point 392 arrived

    // Report state.
    int PreviousRunCount = 0;
    int RunCountChanges = 0;
    QString CurrentRunTypes = QStringLiteral("0");
    QString RunType = QStringLiteral("0");
    bool PrintArmed = false, SaveArmed = false;
    int PrintedCount = 0, SavedCount = 0;
    int RunLimit = 0, SaveLimit = 0;
    QString SampleID, LabID, ClientName, SampleName;
    QString ReportBaseName;
    // Prints one report; the default printer unless a test replaces it.
    std::function<void(const SampleReportContent &)> PrintReport = PrintSampleReport;

    // Status column.
    TKEdit *ledUnitDateTime, *edtSiteId, *edtSite, *edtLocation, *ledCurrAnaState, *ledCurrAnaStream,
        *ledCurrAnaTime, *ledCurrAnaRunNumber, *edCurrAnaTotalRuns, *ledPAA, *edtRawmV, *ledCurrAnaDVDT,
        *ledCurrAnaMV, *ledCurrAnaZeroOffset, *ledCurrAnaCalibrationGain, *ledCurrAnaSensorLEDCurrent,
        *ledCurrAnaSensorTemp, *labTapeRemain, *RunCounter, *SequencerState;
    TKImage *KImage1;
    // Last results, by stream 1 to 4 (index 0 to 3).
    std::array<QFrame *, 4> LastResultPan{};
    std::array<TKEdit *, 4> glAnalysisUnit{}, edtLastNormal{}, edtLastRef{}, edtLastRef2{}, edtLastZero{},
        edtLastCal{}, edtLastGain{}, edtLastZeroOffset{};
    std::array<QLabel *, 4> labStream{};
    // Hidden controls read with the page.
    TKLabel *streamNo, *lblStream;
    TKImage *SystemAlarm;
    TKEdit *TrendedReading;
    TKRadioButton *MSOn, *MSOff;
    // Schedule edits by stream: Sample, Total Sulphur, Reference 1, Reference 2, Zero, Calibration.
    std::array<std::array<TKEdit *, 6>, 4> schedule{};
    // Report controls.
    TKCheckBox *chkGenReport, *chkSaveReport;
    QLineEdit *edtPrintCount, *edtSaveCount;

    // Handlers bound to the controls.
    void LastResultDBPointValueChanged(TKEdit *edit, const char *value, bool &doDefault);
    void ScheduleDBPointValueChanged(TKEdit *result, const char *value, bool &doDefault);
    void lblStreamNoDBPointValueChanged(const char *value, bool &doDefault);
    void ledCurrAnaStreamDBPointValueChanged(const char *value, bool &doDefault);
    void ledCurrAnaStateDBPointValueChanged(const char *value, bool &doDefault);
    void ledCurrAnaRunNumberDBPointValueChanged(const char *value, bool &doDefault);
    void ledUnitDateTimeDBPointValueChanged(const char *value, bool &doDefault);
    void SequencerStateDBPointValueChanged(const char *value, bool &doDefault);
    void SystemAlarmDBPointValueChanged(TKImage *lamp);
    void lblStreamDBPointValueChanged(const char *value, bool &doDefault);
    void RunCounterDBPointValueChanged(const char *value);
    void chkGenReportClick();
    void chkSaveReportClick();

    // The scan list of the page, in order.
    static const std::vector<TDbId> &ScanIds();
    // The run-name point of a stream (1 to 4) and run type (0 to 5).
    static TDbId RunNameId(int stream, int runType);

private:
    void BuildStatusColumn(QWidget *parent);
    QFrame *BuildResultPanel(int stream);
    void BuildHidden();
    // Reads the report settings; the counter of the box being switched on is shown.
    void ReadReportSettings(QLineEdit *counter, bool printBox);
    SampleReportContent ReportContent() const;

    // The edits that show a result in ResultFormat, every stream's.
    std::vector<TKEdit *> resultEdits_;
    QString FormatResult(double value) const;

    TImageList imlSysAlarm{TImageList::SysAlarm};
};
