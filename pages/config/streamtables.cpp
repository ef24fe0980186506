/*
 * Holds the fixed tables that say which database point, control name, caption and input limits
 * belong to each stream setting, with the functions that read them. A lookup takes a field, a set
 * (one of five kinds of run) and a stream, and uses them directly as array indexes counted from 0.
 * The indexes are not checked, so callers must keep them in range. No state is kept, so calls may
 * come in any order. The order of the field and set constants has to match the order of the table
 * rows.
 */
#include "pages/config/streamtables.h"

#include <cfloat>

namespace streams {
namespace {

// Points by field, set (Sample, Calibration, Reference 1, Reference 2, Zero) and stream.
const TDbId kSetPoints[FieldCount][kSets][kStreams] = {
    // Time
    {{418, 430, 663, 813}, {421, 433, 716, 866}, {424, 436, 746, 896}, {1264, 1290, 1316, 1342}, {427, 439, 776, 926}},
    // Name
    {{45, 158, 668, 818}, {68, 181, 721, 871}, {91, 204, 751, 901}, {1269, 1295, 1321, 1347}, {114, 227, 781, 931}},
    // ConsecRuns
    {{46, 159, 669, 819}, {69, 182, 722, 872}, {92, 205, 752, 902}, {1270, 1296, 1322, 1348}, {115, 228, 782, 932}},
    // RunsToAvg
    {{0, 0, 0, 0}, {27, 140, 723, 873}, {32, 145, 753, 903}, {1271, 1297, 1323, 1349}, {37, 150, 783, 933}},
    // CalGasConc
    {{0, 0, 0, 0}, {28, 141, 724, 874}, {33, 146, 754, 904}, {1272, 1298, 1324, 1350}, {38, 151, 784, 934}},
    // Days
    {{1481, 62, 687, 837}, {30, 143, 742, 892}, {35, 148, 772, 922}, {1286, 1312, 1338, 1364}, {40, 153, 802, 952}},
    // Hours
    {{1482, 63, 688, 838}, {31, 144, 743, 893}, {36, 149, 773, 923}, {1287, 1313, 1339, 1365}, {41, 154, 803, 953}},
    // Minute
    {{1483, 64, 689, 839}, {464, 467, 744, 894}, {465, 468, 774, 924}, {1288, 1314, 1340, 1366}, {466, 459, 804, 954}},
    // SwitchingMask
    {{47, 160, 670, 820}, {70, 183, 725, 875}, {93, 206, 755, 905}, {1273, 1299, 1325, 1351}, {116, 229, 785, 935}},
    // AO1Enable
    {{48, 161, 671, 821}, {71, 184, 726, 876}, {94, 207, 756, 906}, {1274, 1300, 1326, 1352}, {117, 230, 786, 936}},
    // AO1Function
    {{50, 163, 673, 823}, {73, 186, 728, 878}, {96, 209, 758, 908}, {1275, 1301, 1327, 1353}, {119, 232, 788, 938}},
    // AO1Channel
    {{1205, 1215, 1225, 1235}, {1209, 1219, 1229, 1239}, {1211, 1221, 1231, 1241}, {1276, 1302, 1328, 1354}, {1213, 1223, 1233, 1243}},
    // AO2Enable
    {{52, 165, 676, 826}, {75, 188, 731, 881}, {98, 211, 761, 911}, {1277, 1303, 1329, 1355}, {121, 234, 791, 941}},
    // AO2Function
    {{54, 167, 678, 828}, {77, 190, 733, 883}, {100, 213, 763, 913}, {1278, 1304, 1330, 1356}, {123, 236, 793, 943}},
    // AO2Channel
    {{1206, 1216, 1226, 1236}, {1210, 1220, 1230, 1240}, {1212, 1222, 1232, 1242}, {1279, 1305, 1331, 1357}, {1214, 1224, 1234, 1244}},
    // Alarm1Enable
    {{59, 172, 684, 834}, {82, 195, 739, 889}, {105, 218, 769, 919}, {1283, 1309, 1335, 1361}, {128, 241, 799, 949}},
    // Alarm1Limit
    {{60, 173, 685, 835}, {83, 196, 740, 890}, {106, 219, 770, 920}, {1284, 1310, 1336, 1362}, {129, 242, 800, 950}},
    // DevEnable
    {{56, 169, 681, 831}, {79, 192, 736, 886}, {102, 215, 766, 916}, {1280, 1306, 1332, 1358}, {125, 238, 796, 946}},
    // DevLimit
    {{57, 170, 682, 832}, {80, 193, 737, 887}, {103, 216, 767, 917}, {1281, 1307, 1333, 1359}, {126, 239, 797, 947}},
    // PAAEnable
    {{381, 383, 659, 809}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    // PAALimit
    {{382, 384, 660, 810}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    // Alarm1Mask
    {{61, 174, 686, 836}, {84, 197, 741, 891}, {107, 220, 771, 921}, {1285, 1311, 1337, 1363}, {130, 243, 801, 951}},
    // PAAMask
    {{502, 503, 661, 811}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    // DevMask
    {{58, 171, 683, 833}, {81, 194, 738, 888}, {104, 217, 768, 918}, {1282, 1308, 1334, 1360}, {127, 240, 798, 948}},
    // SampleDelay
    {{25, 138, 665, 815}, {304, 523, 718, 868}, {404, 526, 748, 898}, {1266, 1292, 1318, 1344}, {510, 529, 778, 928}},
    // SampleInterval
    {{26, 139, 666, 816}, {305, 524, 719, 869}, {405, 527, 749, 899}, {1267, 1293, 1319, 1345}, {521, 530, 779, 929}},
    // KFactor
    {{24, 137, 667, 817}, {403, 525, 720, 870}, {406, 528, 750, 900}, {1268, 1294, 1320, 1346}, {522, 531, 780, 930}},
    // StreamCalUsed
    {{1614, 1618, 1622, 1626}, {0, 0, 0, 0}, {1616, 1620, 1624, 1628}, {1617, 1621, 1625, 1629}, {0, 0, 0, 0}},
    // Duration
    {{1648, 1656, 1664, 1672}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    // LockEnable
    {{1649, 1657, 1665, 1673}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    // LockLimit
    {{1650, 1658, 1666, 1674}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    // LockMask
    {{1651, 1659, 1667, 1675}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
};

// Runs in the order of Field, as kSetPoints does, so a field added or moved has to be changed in
// both tables. A name left out at the end would still compile and leave a null pointer in the last
// place.
const char *const kFieldNames[FieldCount] = {
    "chkTime", "ledName", "ledConsecRuns", "ledRunsToAvg", "ledCalGasConc", "edDays", "edHours", "edMinute",
    "ckSwitching", "ckAOMgr1Enable", "cbAOMgr1Function", "cbAOMgr1Channel", "ckAOMgr2Enable", "cbAOMgr2Function",
    "cbAOMgr2Channel", "ckAlarm1Enable", "edAlarm1Limit", "ckAlarmDevEnable", "edAlarmDevLimit", "ckPAAEnable",
    "ledPAALimit", "ckAlarm1", "ckAlarmPAA", "ckAlarmDev", "ledSampleDelay", "ledSampleInterval", "ledKFactor",
    "strmCalUsed", "duration", "lockAlarmEnable", "lockAlarmLimit", "lockAlarmActions",
};

// The points a stream has once, whatever the set. The requests are numbered within the stream, and
// kSetRequest tells which of them starts the run of a set.
struct StreamPoints {
    TDbId gain, zero, units, calCorrection, zeroCorrection, timedAnalysis;
    TDbId requests[kRequestPoints];
};
const StreamPoints kStreamPoints[kStreams] = {
    {21, 22, 463, 1636, 1637, 23, {474, 1137, 475, 476, 1423, 477}},
    {134, 135, 408, 1638, 1639, 136, {478, 1138, 479, 480, 1424, 481}},
    {656, 657, 655, 1640, 1641, 658, {1139, 1140, 1141, 1142, 1425, 1143}},
    {806, 807, 805, 1642, 1643, 808, {1144, 1145, 1146, 1147, 1426, 1148}},
};
// The request of each set's run among a stream's six.
constexpr int kSetRequest[kSets] = {0, 2, 3, 4, 5};

// The wordings for tabs, requests, hints and warnings are not interchangeable: the tab's
// "Calibration " ends in a space that the run caption lacks, and the warnings use capitals.
const char *const kTabCaptions[kSets] = {"Sample", "Calibration ", "Reference 1", "Reference 2", "Zero"};
const char *const kRunCaptions[kSets] = {"Sample", "Calibration", "Reference 1", "Reference 2", "Zero"};
const char *const kHints[kSets] = {"Normal Request", "Calibration Request", "Reference Request",
                                   "Reference 2 Request", "Zero Request"};
const char *const kWarningRuns[kSets] = {"Sample", "CALIBRATION", "REFERENCE", "REFERENCE2", "ZERO"};
// The numbers in the frame and sheet names do not follow the set index, so they cannot be worked
// out from it: set 1 is fraAnaSetDefn3 and set 3 is on TabSheet6.
const char *const kFrameNames[kSets] = {"fraAnaSetDefn1", "fraAnaSetDefn3", "fraAnaSetDefn4", "fraAnaSetDefn5",
                                        "fraAnaSetDefn6"};
const char *const kSheetNames[kSets] = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet6", "TabSheet4"};

const StreamPoints &Points(int stream)
{
    return kStreamPoints[stream];
}

// Whole numbers from 0 to high. The limit is passed as a float, which holds the largest one used
// here, 65535, exactly.
InputCheck Integer(float high)
{
    return {dtPosInt, true, 0, high, 0};
}

// With no limits given, the range is all that a float can hold. For dtPosFloat a negative low is
// raised to 0, so Float(dtPosFloat) runs from 0 to FLT_MAX, while Float(dtFloat) starts at
// -FLT_MAX.
InputCheck Float(TDataType type, float low = -FLT_MAX, float high = FLT_MAX)
{
    return {type, true, type == dtPosFloat && low < 0 ? 0 : low, high, 0};
}

} // namespace

// Numbers the five mask fields from 0 to 4; -1 tells the caller that the field is not a mask.
int MaskNumber(Field field)
{
    switch (field) {
    case SwitchingMask: return 0;
    case Alarm1Mask: return 1;
    case PAAMask: return 2;
    case DevMask: return 3;
    case LockMask: return 4;
    default: return -1;
    }
}

const char *FieldName(Field field)
{
    return kFieldNames[field];
}

// The table holds 0 for some pairs of field and set, and it is returned as it stands, so callers
// must be ready for it: for stream 0, RunsToAvg gives 0 in Sample and 27 in Calibration.
TDbId SetPoint(Field field, int set, int stream)
{
    return kSetPoints[field][set][stream];
}

// These six depend on the stream alone, an index from 0 to 3: GainPoint(2) is 656, for the stream
// that the captions call Stream 3.
TDbId GainPoint(int stream) { return Points(stream).gain; }
TDbId ZeroPoint(int stream) { return Points(stream).zero; }
TDbId UnitsPoint(int stream) { return Points(stream).units; }
TDbId CalCorrectionPoint(int stream) { return Points(stream).calCorrection; }
TDbId ZeroCorrectionPoint(int stream) { return Points(stream).zeroCorrection; }
TDbId TimedAnalysisPoint(int stream) { return Points(stream).timedAnalysis; }

// Takes the request's number within the stream, 0 to 5, and so also reaches request 1, which
// SetRequestPoint does not.
TDbId RequestPoint(int stream, int request)
{
    return Points(stream).requests[request];
}

// The set's index is not the request's index, because kSetRequest leaves out request 1: set 3 on
// stream 1 uses request 4, which is point 1424.
TDbId SetRequestPoint(int set, int stream)
{
    return RequestPoint(stream, kSetRequest[set]);
}

QString TabCaption(int set)
{
    return QString::fromLatin1(kTabCaptions[set]);
}

// Streams count from 0 in the tables and from 1 on the screen: set 1 and stream 0 give "Stream 1
// Calibration".
QString RequestCaption(int set, int stream)
{
    return QStringLiteral("Stream %1 %2").arg(stream + 1).arg(QLatin1String(kRunCaptions[set]));
}

QString RequestHint(int set, int stream)
{
    return QStringLiteral("Stream %1 %2").arg(stream + 1).arg(QLatin1String(kHints[set]));
}

QString RequestWarning(int set)
{
    return QStringLiteral("This button will initiate a %1 run, do you want to proceed?").arg(QLatin1String(kWarningRuns[set]));
}

const char *SetFrameName(int set)
{
    return kFrameNames[set];
}

const char *SetSheetName(int set)
{
    return kSheetNames[set];
}

// Picks the input limits by field; the set matters only for Name and DevLimit. Fields without a
// case, such as the enables and the masks, get a default InputCheck.
InputCheck CheckOf(Field field, int set)
{
    switch (field) {
    // The numeric checks leave the last value at 0. For this text it is 7 in Reference 2 and 6 in
    // the other sets.
    case Name: return {dtText, false, 0, 0, set == Reference2 ? 7 : 6};
    // Unsigned 8-bit points.
    case ConsecRuns:
    case RunsToAvg:
    case Duration: return Integer(255);
    case Hours: return Integer(23);
    case Minute: return Integer(59);
    // Unsigned 16-bit points.
    case SampleDelay:
    case SampleInterval: return Integer(65535);
    case KFactor: return Float(dtFloat, 1, 2500);
    // In Reference 2 only the sign is limited; in the other sets the value must also stay within
    // 100.
    case DevLimit: return set == Reference2 ? Float(dtPosFloat) : Float(dtPosFloat, 0, 100);
    case CalGasConc:
    case Alarm1Limit: return Float(dtPosFloat);
    case PAALimit:
    // These two may go below zero, unlike CalGasConc and Alarm1Limit just above.
    case LockLimit: return Float(dtFloat);
    default: return {};
    }
}

// Gives other files the unbounded float check, since Float itself is local to this one.
InputCheck FloatCheck()
{
    return Float(dtFloat);
}

// True in two cases: stream index 1, shown as Stream 2, in any set, and Reference 2 in any stream.
// Sample on stream 0 gives false.
bool FunctionListEditable(int set, int stream)
{
    return stream == 1 || set == Reference2;
}

} // namespace streams
