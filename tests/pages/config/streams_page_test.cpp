// The Streams page in the main window against the simulated analyzer: its scan list, the
// analog-output function lists, the stream count, masks, read-only mode, the toolbar write
// of names and numbers, refused entries and the stream-calibration limit.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QWheelEvent>
#include <optional>

#include "controls/Kcheckbox.h"
#include "controls/Kcombobox.h"
#include "controls/Kedit.h"
#include "controls/Klabelededit.h"
#include "controls/Kadvtoolbutton.h"
#include "database/analogoutput.h"
#include "streams_fixture.h"
#include "support/commalocale.h"

namespace {

using namespace streamstest;
using streams::Field;

// The points of the page: per control, the ids of streams
// 1 to 4 in the Sample, Calibration, Reference 1, Reference 2 and Zero sets (empty: the set
// has no such control).
struct ControlPoints {
    // Compared as a string with the names in kScanOrder, so a row whose name is not in that list
    // adds nothing to the expected scan.
    const char *control;
    std::vector<int> sets[5];
};
// A set's list is either empty or holds four ids, because ExpectedScanList indexes it by stream
// without a bounds check. The order of the rows is free, as kScanOrder decides the order of the
// scan. In the ledKFactor row the second id of the first group, 137, is the point of stream 2's
// Sample set, and the tests below use it by that number.
const ControlPoints kControlPoints[] = {
    {"ledName", {{45, 158, 668, 818}, {68, 181, 721, 871}, {91, 204, 751, 901}, {1269, 1295, 1321, 1347}, {114, 227, 781, 931}}},
    {"ledConsecRuns", {{46, 159, 669, 819}, {69, 182, 722, 872}, {92, 205, 752, 902}, {1270, 1296, 1322, 1348}, {115, 228, 782, 932}}},
    {"chkTime", {{418, 430, 663, 813}, {421, 433, 716, 866}, {424, 436, 746, 896}, {1264, 1290, 1316, 1342}, {427, 439, 776, 926}}},
    {"ledSampleDelay", {{25, 138, 665, 815}, {304, 523, 718, 868}, {404, 526, 748, 898}, {1266, 1292, 1318, 1344}, {510, 529, 778, 928}}},
    {"ledSampleInterval", {{26, 139, 666, 816}, {305, 524, 719, 869}, {405, 527, 749, 899}, {1267, 1293, 1319, 1345}, {521, 530, 779, 929}}},
    {"ledKFactor", {{24, 137, 667, 817}, {403, 525, 720, 870}, {406, 528, 750, 900}, {1268, 1294, 1320, 1346}, {522, 531, 780, 930}}},
    {"ledRunsToAvg", {{}, {27, 140, 723, 873}, {32, 145, 753, 903}, {1271, 1297, 1323, 1349}, {37, 150, 783, 933}}},
    {"ledCalGasConc", {{}, {28, 141, 724, 874}, {33, 146, 754, 904}, {1272, 1298, 1324, 1350}, {38, 151, 784, 934}}},
    {"edDays", {{1481, 62, 687, 837}, {30, 143, 742, 892}, {35, 148, 772, 922}, {1286, 1312, 1338, 1364}, {40, 153, 802, 952}}},
    {"edHours", {{1482, 63, 688, 838}, {31, 144, 743, 893}, {36, 149, 773, 923}, {1287, 1313, 1339, 1365}, {41, 154, 803, 953}}},
    {"edMinute", {{1483, 64, 689, 839}, {464, 467, 744, 894}, {465, 468, 774, 924}, {1288, 1314, 1340, 1366}, {466, 459, 804, 954}}},
    {"ckSwitchingR1", {{47, 160, 670, 820}, {70, 183, 725, 875}, {93, 206, 755, 905}, {1273, 1299, 1325, 1351}, {116, 229, 785, 935}}},
    {"ckAOMgr1Enable", {{48, 161, 671, 821}, {71, 184, 726, 876}, {94, 207, 756, 906}, {1274, 1300, 1326, 1352}, {117, 230, 786, 936}}},
    {"cbAOMgr1Function", {{50, 163, 673, 823}, {73, 186, 728, 878}, {96, 209, 758, 908}, {1275, 1301, 1327, 1353}, {119, 232, 788, 938}}},
    {"cbAOMgr1Channel", {{1205, 1215, 1225, 1235}, {1209, 1219, 1229, 1239}, {1211, 1221, 1231, 1241}, {1276, 1302, 1328, 1354}, {1213, 1223, 1233, 1243}}},
    {"ckAOMgr2Enable", {{52, 165, 676, 826}, {75, 188, 731, 881}, {98, 211, 761, 911}, {1277, 1303, 1329, 1355}, {121, 234, 791, 941}}},
    {"cbAOMgr2Function", {{54, 167, 678, 828}, {77, 190, 733, 883}, {100, 213, 763, 913}, {1278, 1304, 1330, 1356}, {123, 236, 793, 943}}},
    {"cbAOMgr2Channel", {{1206, 1216, 1226, 1236}, {1210, 1220, 1230, 1240}, {1212, 1222, 1232, 1242}, {1279, 1305, 1331, 1357}, {1214, 1224, 1234, 1244}}},
    {"ckAlarmDevEnable", {{56, 169, 681, 831}, {79, 192, 736, 886}, {102, 215, 766, 916}, {1280, 1306, 1332, 1358}, {125, 238, 796, 946}}},
    {"edAlarmDevLimit", {{57, 170, 682, 832}, {80, 193, 737, 887}, {103, 216, 767, 917}, {1281, 1307, 1333, 1359}, {126, 239, 797, 947}}},
    {"ckAlarmDevR1", {{58, 171, 683, 833}, {81, 194, 738, 888}, {104, 217, 768, 918}, {1282, 1308, 1334, 1360}, {127, 240, 798, 948}}},
    {"ckAlarm1Enable", {{59, 172, 684, 834}, {82, 195, 739, 889}, {105, 218, 769, 919}, {1283, 1309, 1335, 1361}, {128, 241, 799, 949}}},
    {"edAlarm1Limit", {{60, 173, 685, 835}, {83, 196, 740, 890}, {106, 219, 770, 920}, {1284, 1310, 1336, 1362}, {129, 242, 800, 950}}},
    {"ckAlarm1R1", {{61, 174, 686, 836}, {84, 197, 741, 891}, {107, 220, 771, 921}, {1285, 1311, 1337, 1363}, {130, 243, 801, 951}}},
    {"strmCalUsed", {{1614, 1618, 1622, 1626}, {}, {1616, 1620, 1624, 1628}, {1617, 1621, 1625, 1629}, {}}},
    {"ckPAAEnable", {{381, 383, 659, 809}, {}, {}, {}, {}}},
    {"ledPAALimit", {{382, 384, 660, 810}, {}, {}, {}, {}}},
    {"duration", {{1648, 1656, 1664, 1672}, {}, {}, {}, {}}},
    {"ckAlarmPAAR1", {{502, 503, 661, 811}, {}, {}, {}, {}}},
    {"lockAlarmEnable", {{1649, 1657, 1665, 1673}, {}, {}, {}, {}}},
    {"lockAlarmLimit", {{1650, 1658, 1666, 1674}, {}, {}, {}, {}}},
    {"lockAlarmActionsR1", {{1651, 1659, 1667, 1675}, {}, {}, {}, {}}},
};
// The order of a set's controls in the scan list.
const char *const kScanOrder[] = {
    "chkTime", "ledName", "ledConsecRuns", "ledRunsToAvg", "ledCalGasConc", "edDays", "edHours", "edMinute",
    "ckSwitchingR1", "ckAOMgr1Enable", "cbAOMgr1Function", "cbAOMgr1Channel", "ckAOMgr2Enable", "cbAOMgr2Function",
    "cbAOMgr2Channel", "ckAlarm1Enable", "edAlarm1Limit", "ckAlarmDevEnable", "edAlarmDevLimit", "ckPAAEnable",
    "ledPAALimit", "ckAlarm1R1", "ckAlarmPAAR1", "ckAlarmDevR1", "ledSampleDelay", "ledSampleInterval", "ledKFactor",
    "strmCalUsed", "duration", "lockAlarmEnable", "lockAlarmLimit", "lockAlarmActionsR1",
};
// One id per stream, in stream order. These three points come ahead of a stream's sets in the
// scan, so stream 2 begins with 134, 135 and 408.
const int kGain[] = {21, 134, 656, 806}, kZero[] = {22, 135, 657, 807}, kUnits[] = {463, 408, 655, 805};
const int kCalCorr[] = {1636, 1638, 1640, 1642}, kZeroCorr[] = {1637, 1639, 1641, 1643}, kTimed[] = {23, 136, 658, 808};
// One row per stream, added after that stream's five sets. The fifth id of the third row, 1425, is
// the point that the run-request test sees written when a Reference 2 run on stream 3 is
// confirmed.
const int kRequests[4][6] = {{474, 1137, 475, 476, 1423, 477},
                             {478, 1138, 479, 480, 1424, 481},
                             {1139, 1140, 1141, 1142, 1425, 1143},
                             {1144, 1145, 1146, 1147, 1426, 1148}};

// Builds the whole list from the tables above instead of spelling it out. The result is compared
// as a vector, so the order of the steps here is part of what is expected, and swapping two of
// them fails the activation test.
std::vector<int> ExpectedScanList()
{
    std::vector<int> ids;
    // An id that has already been added keeps its first place and is not repeated. The linear
    // search keeps the order of insertion, which a sorted set would lose.
    auto add = [&ids](int id) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    for (int stream = 0; stream < 4; ++stream) {
        add(kGain[stream]);
        add(kZero[stream]);
        add(kUnits[stream]);
        // The names are walked in scan order and the row is looked up for each, since the table is
        // sorted differently. For stream 1 Sample this gives 418 (chkTime), 45 (ledName), 46
        // (ledConsecRuns) and then 1481 (edDays), because ledRunsToAvg and ledCalGasConc have no
        // ids in the Sample column.
        for (int set = 0; set < 5; ++set)
            for (const char *name : kScanOrder)
                for (const ControlPoints &row : kControlPoints)
                    if (std::string(row.control) == name && !row.sets[set].empty())
                        add(row.sets[set][static_cast<size_t>(stream)]);
        for (int r : kRequests[stream])
            add(r);
    }
    // The correction points wait until the four streams are through and then alternate: 1636,
    // 1637, 1638, 1639 and so on. The stream count, point 20, and the four timed-analysis points
    // close the list.
    for (int stream = 0; stream < 4; ++stream) {
        add(kCalCorr[stream]);
        add(kZeroCorr[stream]);
    }
    add(20);
    for (int id : kTimed)
        add(id);
    return ids;
}

// Copies the primary list of the shared DataBase in its own order, so that a comparison also
// catches a point that is missing, extra or in the wrong place.
std::vector<int> ScanList()
{
    std::vector<int> ids;
    const ExpressScan &scan = DataBase::Instance()->GetExpressScan();
    for (int i = 0; i < scan.PrimaryCount(); ++i)
        ids.push_back(scan.PrimaryAt(i));
    return ids;
}

// A function list works with positions, while the analyzer's point holds the id of the source.
// Going through the collection lets the tests name a source by its position without fixing any id.
int SourceId(int listIndex)
{
    return AnalogOutputCollection::Instance()->PointOfIndex(listIndex);
}

// The values are set before the page is first shown, so the first display has to find the matching
// items by itself. The user's choices and the write come after that, and the last lines check
// which points the write left alone.
TEST_F(StreamsInMainWindow, ActivationScansEveryPointFillsTheListsOnceAndFollowsTheSources)
{
    LogOn();
    TfraAnalyzerStreams *page = Page();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->Activated());
    EXPECT_FALSE(Set(0, 0)->Built());  // the sets are made when the page is first shown
    SetValue(50, static_cast<uint32_t>(SourceId(5)));   // stream 1 Sample, row 1
    SetValue(54, 9999);                                 // row 2: no source has this id
    SetValue(1301, static_cast<uint32_t>(SourceId(5))); // stream 2 Reference 2 (a typing list)
    SetValue(163, static_cast<uint32_t>(SourceId(2)));  // stream 2 Sample, row 1

    ShowStreams();
    // Vector equality covers length, content and order together.
    EXPECT_EQ(ScanList(), ExpectedScanList());
    EXPECT_EQ(DataBase::Instance()->GetExpressScan().GetPage(), 3);
    EXPECT_TRUE(DataBase::Instance()->GetExpressScan().GetWaitFlag());

    const int sources = AnalogOutputCollection::Instance()->Count();
    // The test uses item 5 both as a stored source and as a keyboard choice, so it needs at least
    // six sources to mean anything.
    ASSERT_GT(sources, 5);
    for (int stream = 0; stream < 4; ++stream)
        for (int set = 0; set < 5; ++set)
            for (int row : {1, 2}) {
                TKComboBox *list = Set(stream, set)->FunctionList(row);
                ASSERT_EQ(list->count(), sources);
                EXPECT_EQ(list->itemText(5), QString::fromStdString(AnalogOutputCollection::Instance()->At(5)->description));
            }
    // Leaving the page and coming back must not append the sources a second time; a list filled
    // again on activation would hold twice the count.
    ShowOther();
    ShowStreams();
    EXPECT_EQ(Set(3, 4)->FunctionList(2)->count(), sources);

    EXPECT_EQ(Set(0, 0)->FunctionList(1)->currentIndex(), 5);
    // An id without a source shows as no selection and blank text. Falling back to the first item
    // would show a source the analyzer does not use, and a later write could then replace the
    // 9999.
    EXPECT_EQ(Set(0, 0)->FunctionList(2)->currentIndex(), -1);
    EXPECT_EQ(Set(0, 0)->FunctionList(2)->currentText(), QString());
    EXPECT_EQ(Set(1, 3)->FunctionList(1)->currentIndex(), 5);
    EXPECT_EQ(Set(1, 0)->FunctionList(1)->currentIndex(), 2);

    // The user chooses item 5 with the keyboard in one list and types a text that names no
    // source in a list that takes typing.
    TKComboBox *chosen = Set(0, 1)->FunctionList(1);  // stream 1 Calibration, row 1: point 73
    // Home puts the selection on item 0 whatever the list showed before, so five presses of Down
    // end on item 5.
    QTest::keyClick(chosen, Qt::Key_Home);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(chosen, Qt::Key_Down);
    EXPECT_EQ(chosen->currentIndex(), 5);
    TKComboBox *typed = Set(1, 0)->FunctionList(1);  // stream 2 Sample, row 1: point 163
    ASSERT_TRUE(typed->isEditable());
    Type(typed->lineEdit(), QStringLiteral("no such source"));
    QTest::keyClick(typed->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(typed->currentIndex(), -1);
    EXPECT_EQ(typed->currentText(), QStringLiteral("no such source"));

    // Drops the requests recorded so far, so that the indexes collected below belong to this
    // write.
    analyzer.ClearRequests();
    Write();
    EXPECT_EQ(Value(73), static_cast<uint32_t>(SourceId(5)));
    EXPECT_EQ(Value(54), 9999u);
    // The typed text stayed in the list but matches no source, so the point keeps the id it had.
    EXPECT_EQ(Value(163), static_cast<uint32_t>(SourceId(2)));
    const std::vector<int> written = WrittenIndexes();
    // Comparing values alone would miss a point that was rewritten with the value it already held,
    // so the requests are searched too. Point 50 was shown and not edited, 54 holds an unknown
    // source, and 163 had the text without a source.
    for (TDbId untouched : {54, 163, 50})
        EXPECT_EQ(std::count(written.begin(), written.end(), IndexOf(untouched)), 0) << untouched;
}

TEST_F(StreamsInMainWindow, StreamCountShowsTheStreamsOnceThePageWasShown)
{
    // Point 20 holds the number of streams less one, so 0 stands for a single stream. It is set
    // before the logon so that the logon read already carries a count the page would have to act
    // on.
    SetValue(20, 0);
    LogOn();
    TfraAnalyzerStreams *page = Page();
    const QString before = window->StreamDisp()->text();
    // Counts the visible tabs from the left and then requires that none follows the first hidden
    // one. A result of 2 therefore means streams 1 and 2 and not just any two tabs.
    auto visibleTabs = [page] {
        int n = 0;
        while (n < 4 && page->PageControlStreams->isTabVisible(n))
            ++n;
        for (int i = n; i < 4; ++i)
            EXPECT_FALSE(page->PageControlStreams->isTabVisible(i)) << i;
        return n;
    };
    // The logon read came before the page was ever shown: nothing changed.
    EXPECT_EQ(visibleTabs(), 4);
    EXPECT_EQ(window->StreamDisp()->text(), before);

    struct Case {
        uint32_t value;
        const char *display;
        int tabs;
    };
    // The order matters. The out-of-range 4 comes after 2 and must leave "3-STREAMS" and three
    // tabs in place; after 3 it could not be told apart from a value cut down to four streams. The
    // closing 1 shows that a valid count is followed again afterwards.
    const Case cases[] = {{0, "1-STREAM", 1}, {3, "4-STREAMS", 4}, {2, "3-STREAMS", 3}, {4, "3-STREAMS", 3}, {1, "2-STREAMS", 2}};
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        SetValue(20, c.value);
        // The first count arrives by showing the page, the later ones by polling while it is
        // already on display, so both ways of updating are covered.
        if (first)
            ShowStreams();
        else
            Poll();
        first = false;
        EXPECT_EQ(window->StreamDisp()->text(), QString::fromLatin1(c.display));
        EXPECT_EQ(visibleTabs(), c.tabs);
    }
}

TEST_F(StreamsInMainWindow, MaskBoxesShowAndSetTheirBits)
{
    // The number of a box is not its bit number. Box 2 belongs to bit 2, but box 7 belongs to bit
    // 9, which is why boxes 2 and 7 are expected to be ticked for this value.
    SetValue(61, (1u << 2) | (1u << 9));  // stream 1 Sample, high alarm actions
    LogOn();
    ShowStreams();
    TfraAnaSetDefn *sample = Set(0, 0);
    for (int box = 0; box < streams::kMaskBoxes; ++box)
        EXPECT_EQ(sample->MaskBox(streams::Alarm1Mask, box)->isChecked(), box == 2 || box == 7) << box;  // R3, S2
    EXPECT_EQ(sample->MaskBox(streams::Alarm1Mask, 7)->objectName(), QStringLiteral("ckAlarm1S2"));

    // Space toggles a box. The mask starts at 516 (4 + 512), R1 adds 1 and S2 takes 512 away,
    // which leaves 5. Bit 2 was not touched and has to survive the write.
    QTest::keyClick(sample->MaskBox(streams::Alarm1Mask, 0), Qt::Key_Space);   // R1 on
    QTest::keyClick(sample->MaskBox(streams::Alarm1Mask, 7), Qt::Key_Space);   // S2 off
    Write();
    EXPECT_EQ(Value(61), (1u << 0) | (1u << 2));
}

TEST_F(StreamsInMainWindow, ReadOnlyModeLocksTheSetsButNotTheBoxesOrTheCalculator)
{
    LogOn(false);
    ShowStreams();
    TfraAnalyzerStreams *page = Page();
    // Counts the controls that were really checked, because the loop below would also pass if it
    // found none.
    int locked = 0;
    for (int stream = 0; stream < 4; ++stream) {
        TfraStream *frame = page->Stream(stream);
        for (QWidget *edit : {static_cast<QWidget *>(frame->ledGainFactor), static_cast<QWidget *>(frame->ledZeroOffset),
                              static_cast<QWidget *>(frame->glAnalysisUnit)})
            EXPECT_FALSE(edit->isEnabled());
        for (int set = 0; set < 5; ++set) {
            EXPECT_FALSE(Set(stream, set)->btnRequest->isEnabled());
            // The search returns widgets at any depth, plain labels and inner parts included. The
            // cast keeps those that are data controls, which are the ones read-only mode has to
            // lock.
            for (QWidget *control : Set(stream, set)->findChildren<QWidget *>()) {
                if (dynamic_cast<TKDataControl *>(control)) {
                    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
                    ++locked;
                }
            }
        }
        // These boxes lie outside the sets and stay usable without write access, as do the
        // calculator's entries and the stream tabs checked further down.
        for (QWidget *box : {static_cast<QWidget *>(page->chkCalCorrEnable[stream]),
                             static_cast<QWidget *>(page->chkZeroCorrEnable[stream]),
                             static_cast<QWidget *>(page->TimedAnalysisEnable[stream])})
            EXPECT_TRUE(box->isEnabled());
    }
    EXPECT_GT(locked, 1300);
    for (QWidget *edit : {page->edtCalGas, page->edtAnaReading, page->edtCurrGainFactor})
        EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(page->PageControlStreams->isEnabled());
}

TEST_F(StreamsInMainWindow, NamesAndNumbersGoOutWithTheToolbarWrite)
{
    LogOn();
    ShowStreams();
    ClickTab(Page()->PageControlStreams, 2);
    ClickTab(Page()->Stream(2)->PageControlAnaSetDefns, streams::Reference2);
    // Streams count from 0 in the helpers, so this is stream 1 with point 45, and the next line is
    // stream 3 with point 1321. The two names have different length limits, 6 and 7 characters,
    // and both typed texts are longer than their limit.
    auto *sampleName = Control<TKLabeledEdit>(0, streams::Sample, streams::Name);
    auto *reference2Name = Control<TKLabeledEdit>(2, streams::Reference2, streams::Name);
    Type(sampleName, QStringLiteral("SAMPLE1X"));      // typing stops at 6 characters
    Type(reference2Name, QStringLiteral("REFER2XY"));  // and at 7 in a Reference 2 set
    EXPECT_EQ(sampleName->text(), QStringLiteral("SAMPLE"));
    EXPECT_EQ(reference2Name->text(), QStringLiteral("REFER2X"));
    Type(Page()->Stream(0)->ledGainFactor, QStringLiteral("1.25"));
    Type(Page()->Stream(3)->ledZeroOffset, QStringLiteral("-0.5"));
    Type(Control<TKLabeledEdit>(1, streams::Sample, streams::KFactor), QStringLiteral("2499.5"));
    Type(Control<TKEdit>(0, streams::Sample, streams::PAALimit), QStringLiteral("12.75"));
    Type(Control<TKEdit>(2, streams::Sample, streams::Hours), QStringLiteral("23"));  // bound now: 688

    // One write carries the edits of several streams and sets at once. Each value is then looked
    // up by its point id, which shows that it reached its own stream: the zero offset typed on
    // stream 4 is expected in 807, the K factor of stream 2 in 137.
    Write();
    EXPECT_EQ(model.Text(IndexOf(45)), "SAMPLE");
    EXPECT_EQ(model.Text(IndexOf(1321)), "REFER2X");
    EXPECT_FLOAT_EQ(FloatValue(21), 1.25f);
    EXPECT_FLOAT_EQ(FloatValue(807), -0.5f);
    EXPECT_FLOAT_EQ(FloatValue(137), 2499.5f);
    EXPECT_FLOAT_EQ(FloatValue(382), 12.75f);
    EXPECT_EQ(Value(688), 23u);

    // Read back, they show as written.
    Type(sampleName, QString());
    // The name was emptied just before, so the "SAMPLE" expected next can only come from the value
    // read back and not from the earlier typing.
    Poll();
    EXPECT_EQ(sampleName->text(), QStringLiteral("SAMPLE"));
    EXPECT_EQ(Page()->Stream(0)->ledGainFactor->text(), QStringLiteral("1.25"));
}

TEST_F(StreamsInMainWindow, OutOfRangeEntriesAreRefusedAndNothingIsWritten)
{
    LogOn();
    ShowStreams();
    struct Case {
        int stream, set;
        Field field;
        const char *typed;
        TDbId id;
    };
    // The values lie outside the range of their field: 256 and 300 for a byte, 65536 for 16 bits,
    // 60 for minutes and 24 for hours. KFactor is tried on both sides of its range of 1 to 2500,
    // with 2501 and 0.5.
    const Case cases[] = {
        {0, streams::Sample, streams::ConsecRuns, "256", 46},
        {0, streams::Calibration, streams::RunsToAvg, "300", 27},
        {0, streams::Sample, streams::Minute, "60", 1483},
        {0, streams::Zero, streams::Hours, "24", 41},
        {0, streams::Sample, streams::Duration, "256", 1648},
        {0, streams::Sample, streams::SampleInterval, "65536", 26},
        {1, streams::Reference2, streams::KFactor, "2501", 1294},
        {1, streams::Sample, streams::KFactor, "0.5", 137},
        {0, streams::Reference1, streams::DevLimit, "100.5", 103},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        auto *edit = Control<TKEdit>(c.stream, c.set, c.field);
        ASSERT_TRUE(edit);
        const QString before = edit->text();
        const uint32_t value = Value(c.id);
        Type(edit, QString::fromLatin1(c.typed));
        analyzer.ClearRequests();
        Write();
        EXPECT_EQ(Value(c.id), value);
        // The unchanged value is not enough, since a rewrite of the old number would look the
        // same; no point at all may have been written.
        EXPECT_TRUE(WrittenIndexes().empty());
        EXPECT_EQ(edit->Color(), edit->AlarmColor);  // the refusing control is marked
        // Puts the old text back. Otherwise this refused entry would still be on the page at the
        // next write, and an empty request list would say nothing about the next case.
        Type(edit, before);
    }
    // Keys a number cannot hold are not taken; the largest value of a byte is.
    auto *runs = Control<TKEdit>(0, streams::Sample, streams::ConsecRuns);
    // The minus and the point are dropped as they are typed and the digits stay, so the entry
    // becomes 255, which is in range and is written.
    Type(runs, QStringLiteral("-2.55"));
    EXPECT_EQ(runs->text(), QStringLiteral("255"));
    Write();
    EXPECT_EQ(Value(46), 255u);
}

TEST_F(StreamsInMainWindow, StreamGainChoiceIsLimitedToTheConfiguredStreams)
{
    // The point holds the number of streams less one, so 1 configures two.
    SetValue(20, 1);  // two streams
    LogOn();
    ShowStreams();
    auto *used = Control<TKComboBox>(0, streams::Sample, streams::StreamCalUsed);
    // End selects the last item, which is still "Stream #4" on a two-stream analyzer. The limit
    // shows in the write: the choice counts from 0, so it would be 3, but 1 is stored, which
    // stands for stream 2.
    QTest::keyClick(used, Qt::Key_End);
    EXPECT_EQ(used->currentText(), QStringLiteral("Stream #4"));
    Write();
    EXPECT_EQ(Value(1614), 1u);
}

// A user of a comma-decimal desktop types the comma of habit: in Gain Factor (stream 1) it
// enters the point and the write stores 1.5, under the C locale and under a comma-decimal
// one; a field of whole numbers still refuses it, and letters stay refused.
TEST_F(StreamsInMainWindow, TheCommaTypedInADecimalFieldEntersThePoint)
{
    LogOn();
    ShowStreams();
    TKLabeledEdit *gain = Page()->Stream(0)->ledGainFactor;
    auto *hours = Control<TKEdit>(0, streams::Sample, streams::Hours);
    // The refusal checked below depends on this being a whole-number field; with a decimal type
    // the comma would enter a point instead.
    ASSERT_EQ(hours->DataType(), dtPosInt);
    for (const bool commaLocale : {false, true}) {
        SCOPED_TRACE(commaLocale ? "comma-decimal locale" : "C locale");
        // Filled in the second pass only and destroyed at the end of that pass, so the changed
        // locale does not outlast it.
        std::optional<testsupport::CommaDecimalLocale> locale;
        if (commaLocale) {
            locale.emplace();
            // The skip leaves the test at once, but by then the pass under the C locale has
            // already run.
            if (!locale->Ok())
                GTEST_SKIP() << "no comma-decimal locale on this machine";
        }
        gain->setFocus();
        Type(gain, QStringLiteral("1,5x"));
        EXPECT_EQ(gain->text(), QStringLiteral("1.5"));
        hours->setFocus();
        // The comma is dropped and the digits close up to 23, which is still a valid hour and can
        // therefore be written.
        Type(hours, QStringLiteral("2,3"));
        EXPECT_EQ(hours->text(), QStringLiteral("23"));
        analyzer.ClearRequests();
        Write();
        EXPECT_FLOAT_EQ(FloatValue(streams::GainPoint(0)), 1.5f);
        EXPECT_EQ(Value(hours->DbId), 23u);
        // Moves the stored value away from 1.5, so the next pass has to write it anew to succeed.
        // It also checks that a whole number read back shows without decimals.
        SetFloat(streams::GainPoint(0), 2.0f);
        Poll();
        EXPECT_EQ(gain->text(), QStringLiteral("2"));
    }
}

// On a one-stream analyzer only Stream 1 is in the tabs: no key, no wheel and no screen reader
// brings up the page of a stream the analyzer does not have, from the streams' tabs or from
// the sets' tabs inside them; when the count changes, the streams come and go in their order
// and a page that goes is never left on show.
TEST_F(StreamsInMainWindow, AStreamTheAnalyzerDoesNotHaveIsNeverReached)
{
    SetValue(DataBase::kStreamsId, 0);
    LogOn(false);
    ShowStreams();
    Activate();
    TfraAnalyzerStreams *page = Page();
    QTabWidget *tabs = page->PageControlStreams;
    // A hidden tab still counts in the tab widget, so the captions are filtered by visibility. The
    // list keeps the order of the tabs, which the comparisons below rely on.
    const auto shown = [&] {
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                captions << tabs->tabText(i);
        return captions;
    };
    ASSERT_EQ(shown(), QStringList{QStringLiteral("Stream 1")});
    // With one tab the streams' tab control has nowhere to go: Ctrl+Tab goes on to the main
    // window, which shows its next page; the Streams page is shown again after it.
    const auto onlyStream1 = [&](const char *how) {
        SCOPED_TRACE(how);
        // This is the check that counts when a key has moved the main window to another page: all
        // the streams are then invisible, and the loop below would pass whatever tab was current.
        EXPECT_EQ(tabs->currentWidget(), page->Stream(0)->parentWidget());
        for (int s = 1; s < streams::kStreams; ++s)
            EXPECT_FALSE(page->Stream(s)->isVisible()) << "stream " << s + 1;
        // The page has to be back on show before the last check, because isVisible is false for
        // stream 1 as long as another page covers it.
        if (FrameRegistry::Instance()->ActivePageIndex() != page::Streams) {
            ShowStreams();
            Activate();
        }
        EXPECT_TRUE(page->Stream(0)->isVisible());
    };
    Click(page->chkCalCorrEnable[0]);
    QWidget *box = page->chkCalCorrEnable[0];
    ASSERT_TRUE(box->hasFocus());
    // A key pressed in the inner tab bar can pass on to the streams' tabs around it, so this place
    // is tried as well as the box outside the sets.
    QWidget *inSet = page->Stream(0)->PageControlAnaSetDefns->tabBar();
    QTabBar *bar = tabs->tabBar();
    struct Press {
        const char *name;
        QWidget *focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Qt reports Tab with Shift held as Key_Backtab, so the backward cases use that key together
    // with both modifiers.
    const Press presses[] = {
        {"Ctrl+Tab", box, Qt::Key_Tab, Qt::ControlModifier},
        {"Ctrl+Shift+Tab", box, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+Tab on the sets' tabs", inSet, Qt::Key_Tab, Qt::ControlModifier},
        {"Ctrl+Shift+Tab on the sets' tabs", inSet, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
        {"Right on the tabs", bar, Qt::Key_Right, {}},
        {"End on the tabs", bar, Qt::Key_End, {}},
    };
    for (const Press &p : presses) {
        // Every press starts from stream 1 with the focus set again, since the one before may have
        // moved either of them.
        ClickTab(tabs, 0);
        p.focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(p.focus, p.key, p.modifiers);
        onlyStream1(p.name);
    }
    // An angle of -120 is one notch towards the user, which on a tab bar asks for the next tab.
    // sendEvent delivers it before returning, so the result can be checked straight away.
    QWheelEvent notch(QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &notch);
    onlyStream1("wheel on the tabs");
    // A screen reader lists Stream 1 alone, and pressing what it lists shows only that.
    QAccessibleInterface *said = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(said);
    QStringList listed;
    for (int i = 0; i < said->childCount(); ++i) {
        QAccessibleInterface *tab = said->child(i);
        // Hidden tabs remain children of the tab bar and are marked invisible, which is how a
        // screen reader knows to leave them out.
        if (tab->state().invisible)
            continue;
        listed << tab->text(QAccessible::Name);
        if (QAccessibleActionInterface *action = tab->actionInterface())
            action->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(listed, QStringList{QStringLiteral("Stream 1")});
    onlyStream1("pressed by a screen reader");

    // Four streams, the fourth on show; back to two: the second is on show, the tabs in order.
    SetValue(DataBase::kStreamsId, 3);
    Poll();
    EXPECT_EQ(shown(), (QStringList{"Stream 1", "Stream 2", "Stream 3", "Stream 4"}));
    ClickTab(tabs, 3);
    ASSERT_TRUE(page->Stream(3)->isVisible());
    // The stream on display, the fourth, is one of those that go. The last one left has to take
    // its place, and its tab must get the highlight too.
    SetValue(DataBase::kStreamsId, 1);
    Poll();
    EXPECT_EQ(shown(), (QStringList{"Stream 1", "Stream 2"}));
    EXPECT_TRUE(page->Stream(1)->isVisible());
    EXPECT_FALSE(page->Stream(3)->isVisible());
    EXPECT_TRUE(TfraAnalyzerStreams::TabHighlighted(tabs, 1));
    page->chkCalCorrEnable[1]->setFocus();
    // From the second of two visible tabs the next step wraps round to stream 1; the hidden
    // streams 3 and 4 are passed over.
    QTest::keyClick(page->chkCalCorrEnable[1], Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(page->Stream(0)->isVisible());
    EXPECT_FALSE(page->Stream(2)->isVisible());
}

} // namespace
