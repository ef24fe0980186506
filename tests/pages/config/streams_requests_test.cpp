// The Streams page's run requests against the simulated analyzer through the main window,
// and the page on its own: the gain calculator, the input checks of its edits against the
// catalogue, its tabs and a picture of a Sample set.
#include <QLabel>
#include <cfloat>
#include <set>
#include <tuple>

#include "controls/Kadvtoolbutton.h"
#include "controls/Kcheckbox.h"
#include "controls/Kcombobox.h"
#include "controls/Kedit.h"
#include "controls/Klabelededit.h"
#include "database/analogoutput.h"
#include "streams_fixture.h"
#include "support/grab.h"

namespace {

using namespace streamstest;

// Indexed by set in the order Sample, Calibration, Reference 1, Reference 2, Zero. The texts are
// compared exactly, capitals included.
const char *const kWarnings[] = {
    "This button will initiate a Sample run, do you want to proceed?",
    "This button will initiate a CALIBRATION run, do you want to proceed?",
    "This button will initiate a REFERENCE run, do you want to proceed?",
    "This button will initiate a REFERENCE2 run, do you want to proceed?",
    "This button will initiate a ZERO run, do you want to proceed?",
};

// Goes through the three outcomes of a request button: refused, confirmed and pressed without a
// connection. Requests are cleared before the first and the last part, so each count of zero
// covers its own part.
TEST_F(StreamsInMainWindow, RunRequestsAskFirstAndSetTheRequestPoint)
{
    LogOn();
    ShowStreams();
    // No: nothing is sent, for every run type.
    analyzer.ClearRequests();
    for (int set = 0; set < streams::kSets; ++set) {
        SCOPED_TRACE(set);
        // The answer has to be queued before the click, because the dialog is asked and answered
        // while the click is still being handled.
        dialogs->PushResult(platform::mrNo);
        QTest::mouseClick(Set(0, set)->btnRequest, Qt::LeftButton);
        const auto &box = dialogs->Records().back();
        EXPECT_EQ(box.text, QString::fromLatin1(kWarnings[set]));
        EXPECT_EQ(box.type, platform::MsgDlgType::Warning);
        EXPECT_EQ(box.buttons, unsigned(platform::mbYesNo));
    }
    // Checked after the loop, so a single request from any of the five run types would fail it.
    EXPECT_EQ(analyzer.RequestCount(), 0);

    // Yes on stream 3's Reference 2 set: its request point is set and the text names it.
    ClickTab(Page()->PageControlStreams, 2);
    ClickTab(Page()->Stream(2)->PageControlAnaSetDefns, streams::Reference2);
    dialogs->PushResult(platform::mrYes);
    QTest::mouseClick(Set(2, streams::Reference2)->btnRequest, Qt::LeftButton);
    // Equality with a one-element list shows that the request point was written once and that
    // nothing else went out with it.
    EXPECT_EQ(WrittenIndexes(), std::vector<int>{IndexOf(1425)});
    EXPECT_EQ(Value(1425), 1u);
    EXPECT_EQ(window->SpecialPanel()->text(), QStringLiteral("Stream 3 Reference 2 Submitted"));

    // Off line the user is told; nothing is asked and nothing queued.
    ClickAction("tbtnLogoff");
    ASSERT_FALSE(host.Connected());
    // Comparing the number of boxes before and after proves that exactly one appeared. Its type,
    // Information, tells the notice apart from the Warning that asks for confirmation.
    const size_t boxes = dialogs->Records().size();
    analyzer.ClearRequests();
    QTest::mouseClick(Set(0, 0)->btnRequest, Qt::LeftButton);
    ASSERT_EQ(dialogs->Records().size(), boxes + 1);
    EXPECT_EQ(dialogs->Records().back().type, platform::MsgDlgType::Information);
    EXPECT_TRUE(dialogs->Records().back().text.startsWith(QStringLiteral("No analyzer is connected.")));
    EXPECT_EQ(analyzer.RequestCount(), 0);
    // An empty request count could also mean that the run is waiting to be sent, so the engine's
    // queue has to be empty as well.
    EXPECT_EQ(MyActiveObjectEngine::Instance().QueueCount(), 0u);
}

// The page on its own, without a main window or an analyzer.
class StreamsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetDialogs(std::make_unique<platform::ScriptedDialogService>());
        page = std::make_unique<TfraAnalyzerStreams>();
        // In the main window the sets are made when the page is first shown. Here nothing shows
        // it, so they are built by hand; the tests below reach into them directly.
        page->BuildSets();
    }
    void TearDown() override
    {
        // The page goes first, so that the dialog service is still there while it is being
        // destroyed.
        page.reset();
        platform::SetDialogs(nullptr);
    }
    // The cast holds because SetUp installed a ScriptedDialogService; it must not be used before
    // SetUp or after TearDown.
    platform::ScriptedDialogService &Dialogs() { return static_cast<platform::ScriptedDialogService &>(platform::Dialogs()); }
    std::unique_ptr<TfraAnalyzerStreams> page;
};

// The new factor is the current gain times the gas concentration divided by the reading, with at
// most two decimals: 1.5 * 10 / 12 gives 1.25, and 1 * 100 / 3 gives 33.33. A missing or
// unreadable entry, a zero reading or an infinite quotient gives a plain "0".
TEST_F(StreamsPage, GainCalculator)
{
    struct Case {
        const char *gas, *reading, *gain, *result;
    };
    // This is 1e-321, which a double can still hold as a non-zero number, so a test for zero does
    // not catch it. Dividing 15 by it overflows.
    const std::string tiny = "0." + std::string(320, '0') + "1";  // not zero, but the quotient is infinite
    // In the last case -0.001 rounds to zero at two decimals and must show as "0.00" without a
    // minus sign. That differs from the plain "0" of a calculation that cannot be done.
    const Case cases[] = {
        {"10", "12", "1.5", "1.25"},     {"100", "3", "1", "33.33"},  {"10", "0", "1.5", "0"},
        {"", "12", "1.5", "0"},          {"10", "", "1.5", "0"},      {"10", "12", "", "0"},
        {"10", "-12", "1.5", "-1.25"},   {"-", "12", "1.5", "0"},     {".", "12", "1.5", "0"},
        {"10", tiny.c_str(), "1.5", "0"}, {"-0.001", "1", "1", "0.00"},
    };
    EXPECT_EQ(page->edtCalGas->text(), QStringLiteral("0"));
    EXPECT_EQ(page->edtNewGainFactor->text(), QString());
    EXPECT_TRUE(page->edtNewGainFactor->isReadOnly());
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.gas) + " " + c.reading + " " + c.gain);
        Type(page->edtCalGas, QString::fromLatin1(c.gas));
        Type(page->edtAnaReading, QString::fromLatin1(c.reading));
        Type(page->edtCurrGainFactor, QString::fromLatin1(c.gain));
        EXPECT_EQ(page->edtNewGainFactor->text(), QString::fromLatin1(c.result));
    }
    // Bad entries are answered in the result field alone, without a message box.
    EXPECT_TRUE(Dialogs().Records().empty());
}

// Integer bounds of the catalogue's type codes; floats are single precision.
std::pair<double, double> TypeBounds(int type)
{
    switch (type) {
    case 1: case 19: case 20: return {0, 4294967295.0};
    case 2: return {0, 65535};
    case 3: case 24: case 25: return {0, 255};
    case 4: return {-2147483648.0, 2147483647.0};
    case 5: return {-32768, 32767};
    case 6: return {-128, 127};
    default: return {-FLT_MAX, FLT_MAX};
    }
}

TEST_F(StreamsPage, EveryEditTakesOnlyWhatItsPointHolds)
{
    std::map<TDbId, int> types;
    for (const RosettaRecord &r : catalogue::kTable17041417)
        types[r.id] = r.type;
    int numbers = 0;
    for (TKEdit *edit : page->findChildren<TKEdit *>()) {
        if (!edit->UseDatabase)
            continue;
        SCOPED_TRACE(edit->DbId);
        // Has to stop the test here: the lookup on the next line would insert an unknown id with
        // type 0, and the edit would then be judged as a float.
        ASSERT_TRUE(types.count(edit->DbId));
        const int type = types[edit->DbId];
        if (type == 13) {
            EXPECT_EQ(edit->DataType(), dtText);
            continue;
        }
        ++numbers;
        ASSERT_TRUE(edit->RangeEdit());
        const auto [low, high] = TypeBounds(type);
        // The edit may be narrower than its point but not wider. Minutes, for example, end at 59.
        EXPECT_GE(edit->RangeLow, low);
        EXPECT_LE(edit->RangeHigh, high);
        if (type == 0)
            EXPECT_TRUE(edit->DataType() == dtFloat || edit->DataType() == dtPosFloat);
        else
            EXPECT_EQ(edit->DataType(), dtPosInt);
    }
    // Makes sure that the loop met a real number of numeric edits and did not pass by skipping
    // them.
    EXPECT_GT(numbers, 200);
    // One rule for the tape saturation cutoff in every set; hours and minutes of the clock.
    for (int stream = 0; stream < streams::kStreams; ++stream)
        for (int set = 0; set < streams::kSets; ++set) {
            auto *k = dynamic_cast<TKEdit *>(page->Stream(stream)->Set(set)->Control(streams::KFactor));
            EXPECT_EQ(k->DataType(), dtFloat);
            EXPECT_EQ(k->RangeLow, 1.0f);
            EXPECT_EQ(k->RangeHigh, 2500.0f);
            EXPECT_EQ(dynamic_cast<TKEdit *>(page->Stream(stream)->Set(set)->Control(streams::Minute))->RangeHigh, 59.0f);
            EXPECT_EQ(dynamic_cast<TKEdit *>(page->Stream(stream)->Set(set)->Control(streams::Hours))->RangeHigh, 23.0f);
        }
}

TEST_F(StreamsPage, EveryShownControlIsBoundAndNamedByItsPlace)
{
    // A multiset, because several controls can share a point, as the boxes of one mask do. Its
    // size counts controls, while the set made from it below counts distinct points.
    std::multiset<int> bound;
    for (QWidget *w : page->findChildren<QWidget *>())
        if (auto *control = dynamic_cast<TKDataControl *>(w); control && control->UseDatabase)
            bound.insert(control->DbId);
    EXPECT_GT(bound.size(), 1400u);
    EXPECT_GT(std::set<int>(bound.begin(), bound.end()).size(), 500u);
    // The schedule of stream 3's and 4's Sample sets and the boxes of the Reference 2 sets.
    for (int id : {688, 689, 838, 839, 1365, 1366, 1323})
        EXPECT_EQ(bound.count(id), 1u) << id;

    // Request buttons: caption and hint of their stream and run.
    EXPECT_EQ(page->Stream(2)->Set(streams::Reference1)->btnRequest->text(), QStringLiteral("Stream 3 Reference 1"));
    EXPECT_EQ(page->Stream(2)->Set(streams::Reference1)->btnRequest->toolTip(), QStringLiteral("Stream 3 Reference Request"));
    EXPECT_EQ(page->Stream(0)->Set(streams::Sample)->btnRequest->toolTip(), QStringLiteral("Stream 1 Normal Request"));
    EXPECT_EQ(page->Stream(0)->PageControlAnaSetDefns->tabText(1), QStringLiteral("Calibration "));

    // Frames are named by their place: no two siblings share a name.
    std::set<QString> paths;
    for (QFrame *frame : page->findChildren<QFrame *>()) {
        if (!dynamic_cast<TfraStream *>(frame) && !dynamic_cast<TfraAnaSetDefn *>(frame))
            continue;
        QString path;
        // Climbs from the frame to the page and joins the names of the stream and set frames on
        // the way, leaving out the widgets between them. A set's path therefore starts with its
        // stream, and equal set names under different streams do not clash.
        for (QObject *o = frame; o && o != page.get(); o = o->parent())
            if (dynamic_cast<TfraStream *>(o) || dynamic_cast<TfraAnaSetDefn *>(o))
                path.prepend(o->objectName() + QLatin1Char('/'));
        EXPECT_TRUE(paths.insert(path).second) << path.toStdString();
    }
    // Four stream frames and five sets in each of them: 4 + 20 = 24.
    EXPECT_EQ(paths.size(), 24u);

    // Sets show only their own groups.
    EXPECT_TRUE(page->Stream(0)->Set(streams::Sample)->Control(streams::PAAEnable));
    EXPECT_FALSE(page->Stream(0)->Set(streams::Sample)->Control(streams::RunsToAvg));
    EXPECT_FALSE(page->Stream(0)->Set(streams::Zero)->Control(streams::LockEnable));
    EXPECT_FALSE(page->Stream(0)->Set(streams::Zero)->Control(streams::StreamCalUsed));
    EXPECT_TRUE(page->Stream(0)->Set(streams::Reference2)->Control(streams::StreamCalUsed));
}

TEST_F(StreamsPage, TheTabOnDisplayIsHighlightedAndTimeBoxesLeaveTheImages)
{
    page->resize(1000, 700);
    page->show();
    TfraStream *stream = page->Stream(0);
    ClickTab(stream->PageControlAnaSetDefns, streams::Reference1);
    for (int tab = 0; tab < streams::kSets; ++tab)
        EXPECT_EQ(TfraAnalyzerStreams::TabHighlighted(stream->PageControlAnaSetDefns, tab), tab == streams::Reference1);
    ClickTab(page->PageControlStreams, 1);
    EXPECT_TRUE(TfraAnalyzerStreams::TabHighlighted(page->PageControlStreams, 1));
    EXPECT_FALSE(TfraAnalyzerStreams::TabHighlighted(page->PageControlStreams, 0));

    // Ticking the Time box must leave the images of all five tabs alone. The message sent
    // afterwards does change one: its second value names the tab and its third the image.
    QTest::keyClick(stream->Set(streams::Zero)->Control(streams::Time), Qt::Key_Space);
    for (int tab = 0; tab < streams::kSets; ++tab)
        EXPECT_EQ(stream->TabImage(tab), TfraStream::kTabImage);
    platform::TMessage image{platform::KM_SETTABIMAGE, streams::Zero, 1, 0};
    stream->Dispatch(image);
    EXPECT_EQ(stream->TabImage(streams::Zero), 1);
}

TEST_F(StreamsInMainWindow, PictureOfASampleSet)
{
    // The values are put into the analyzer after the logon and before the page is shown, so
    // showing the page is what brings them into the picture.
    LogOn();
    model.SetText(IndexOf(45), "H2S-A");
    model.SetText(IndexOf(463), "PPM");
    SetFloat(21, 1.05f);
    SetValue(46, 3);
    SetValue(25, 30);
    SetValue(26, 600);
    // Bit 8 belongs to box 6, so this mask ticks boxes 0 and 6, while the alarm mask on the next
    // line ticks 2 and 7.
    SetValue(47, (1u << 0) | (1u << 8));
    SetValue(61, (1u << 2) | (1u << 9));
    SetValue(50, static_cast<uint32_t>(AnalogOutputCollection::Instance()->PointOfIndex(1)));
    SetValue(48, 1);
    SetValue(1482, 6);
    SetValue(20, 3);
    ShowStreams();
    const testsupport::Picture shot(Page(), QStringLiteral("streams_sample_set.png"));
    ASSERT_TRUE(shot.Saved());
    const TfraStream *stream = Page()->Stream(0);
    EXPECT_TRUE(shot.ShowsText(stream->glAnalysisUnit, QStringLiteral("PPM")));
    EXPECT_TRUE(shot.ShowsText(stream->ledGainFactor, QStringLiteral("1.05")));
    // The first element is spelled out as std::pair to give the list its type; the others can then
    // be plain braces.
    for (auto [field, text] : {std::pair{streams::Name, "H2S-A"}, {streams::ConsecRuns, "3"}, {streams::SampleDelay, "30"},
                               {streams::SampleInterval, "600"}, {streams::AO1Function, "Stream 1: Zero"}})
        EXPECT_TRUE(shot.ShowsText(Set(0, streams::Sample)->Control(field), QLatin1String(text)));
    // Relay 1 and solenoid 1 switch this set, relay 3 and solenoid 2 act on its high alarm:
    // their boxes show ticked, their neighbours not.
    const TfraAnaSetDefn *sample = Set(0, streams::Sample);
    for (auto [mask, box, ticked] : {std::tuple{streams::SwitchingMask, 0, true}, {streams::SwitchingMask, 1, false},
                                     {streams::SwitchingMask, 6, true}, {streams::Alarm1Mask, 2, true},
                                     {streams::Alarm1Mask, 3, false}, {streams::Alarm1Mask, 7, true}}) {
        TKCheckBox *check = sample->MaskBox(mask, box);
        // The state of the control and its look are checked separately, because a box could be
        // ticked and still be cut off or covered in the picture.
        EXPECT_EQ(check->isChecked(), ticked) << check->objectName().toStdString();
        EXPECT_TRUE(shot.ShowsWhole(check));
    }
}

} // namespace
