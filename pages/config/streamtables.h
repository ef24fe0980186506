#pragma once
// The point tables of the Streams page: which point each control of each analysis set of
// each stream shows, the stream and page points, the run-request points, and the input
// check of every edit. The page's frames and its scan list are built from them.
#include <QString>

#include "controls/Kcomponentcommon.h"

namespace streams {

constexpr int kStreams = 4;
constexpr int kSets = 5;
constexpr int kScanPage = 3;
constexpr int kMaskBoxes = 14;  // relays 1-6 (bits 0-5), solenoids 1-8 (bits 8-15)

enum Set : int { Sample, Calibration, Reference1, Reference2, Zero };

// The controls of a set frame, in the order the page's scan list takes their points.
enum Field : int {
    Time, Name, ConsecRuns, RunsToAvg, CalGasConc, Days, Hours, Minute, SwitchingMask,
    AO1Enable, AO1Function, AO1Channel, AO2Enable, AO2Function, AO2Channel,
    Alarm1Enable, Alarm1Limit, DevEnable, DevLimit, PAAEnable, PAALimit,
    Alarm1Mask, PAAMask, DevMask, SampleDelay, SampleInterval, KFactor, StreamCalUsed,
    Duration, LockEnable, LockLimit, LockMask,
    FieldCount
};

// The five mask fields, numbered 0..4.
constexpr int kMaskCount = 5;
int MaskNumber(Field field);  // -1 for a field that is no mask
// The bit a mask box shows and sets.
constexpr int MaskBit(int box) { return box < 6 ? box : box + 2; }

// The object name of a field's control ("ledName", "ckSwitching" for a mask's boxes).
const char *FieldName(Field field);

// The point a field's control shows in a set of a stream (0..3); 0 where the set shows no
// such control.
TDbId SetPoint(Field field, int set, int stream);

// The stream frame's settings.
TDbId GainPoint(int stream);
TDbId ZeroPoint(int stream);
TDbId UnitsPoint(int stream);
// The page's boxes of a stream.
TDbId CalCorrectionPoint(int stream);
TDbId ZeroCorrectionPoint(int stream);
TDbId TimedAnalysisPoint(int stream);

// A stream's six run-request points: Sample, Total Sulphur, Calibration, Reference 1,
// Reference 2, Zero.
constexpr int kRequestPoints = 6;
TDbId RequestPoint(int stream, int request);
// The request point of a set's run.
TDbId SetRequestPoint(int set, int stream);

// Texts of a set: the tab caption ("Calibration " keeps its trailing blank), the run's
// name on the request button ("Stream 1 Calibration"), the button's hint ("Stream 1
// Calibration Request") and the warning before a request.
QString TabCaption(int set);
QString RequestCaption(int set, int stream);
QString RequestHint(int set, int stream);
QString RequestWarning(int set);
// The object names of a set's frame and tab sheet in its stream frame.
const char *SetFrameName(int set);
const char *SetSheetName(int set);

// What an edit accepts: the data type, the range (integers by their point's width and
// meaning, floats at least within single precision) and the length of a text.
struct InputCheck {
    TDataType type = dtText;
    bool range = false;
    float low = 0;
    float high = 0;
    int maxLength = 0;  // 0: no limit
};
InputCheck CheckOf(Field field, int set);
// The stream frame's float settings.
InputCheck FloatCheck();

// The function lists accept typed text in every set of stream 2 and in every Reference 2
// set; elsewhere they are drop-down lists.
bool FunctionListEditable(int set, int stream);

} // namespace streams
