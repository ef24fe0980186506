// The timers page: loading the database's timer table into the twelve frames and storing
// them back, the enable rule and the start copy, the stream-count visibility, the post
// that waits for the first show, and the table's way to the simulated analyzer.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/Kedit.h"
#include "database/timerx.h"
#include "page_fixture.h"
#include "post_edits.h"
#include "pages/status/timerspage.h"
#include "support/grab.h"

namespace {

using Bytes = std::array<uint8_t, timerimage::Size>;

// One timer as the analyzer stores it: day 3 is Tuesday, then hour 8 and minute 0x1E = 30. In the
// run bits 0x41 sets bits 0 and 6, the samples of streams 1 and 2. In the sequencer bits 0x03 sets
// bit 0, the manual enable, and bit 1, the box S1M1.
const Bytes kTimerBytes = {0x01, 0x03, 0x08, 0x1E, 0x01, 0x41, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00};

// Takes the table by value and returns the changed copy, so calls can be nested to fill several
// timers. Numbers count from 1: timer 3 starts at byte 2 * Size. The number is not checked, so it
// must lie from 1 to 12.
TimerTable With(int number, const Bytes &bytes, TimerTable table = {})
{
    std::copy(bytes.begin(), bytes.end(), table.begin() + (number - 1) * timerimage::Size);
    return table;
}

// The reverse of With: copies one timer's bytes out of a table, with the same count from 1.
Bytes Of(const TimerTable &table, int number)
{
    Bytes b{};
    std::copy_n(table.begin() + (number - 1) * timerimage::Size, b.size(), b.begin());
    return b;
}

// Finds a box by its object name. findChild gives null for an unknown name, and the callers use
// the result unchecked, so a renamed box ends the test with a crash.
QCheckBox *Box(TfrmTimerSetup *frame, const char *name) { return frame->findChild<QCheckBox *>(name); }

// Puts the page in a window of its own on top of the live database and simulated analyzer of the
// base class. The window is the page's parent and deletes it, so the page pointer is only
// borrowed.
class TimersPageTest : public LivePageTest {
protected:
    void SetUp() override
    {
        // The base goes first, because db, used below, is a member of the base class.
        LivePageTest::SetUp();
        page = new TfrmTimer1(&window);
        (new QVBoxLayout(&window))->addWidget(page);
        Register(&window);
        timers = db->GetTimerXManager();
    }
    // Acts as a finished read: the table is set first and announced as loaded after, so the frames
    // fill from the new bytes.
    void Publish(const TimerTable &table)
    {
        timers->SetTable(table);
        timers->SetLoaded();
    }
    // Posts the window's edits to the database, not yet to the analyzer. Zero means accepted;
    // another value means that the validation refused.
    int32_t SendToDatabase() { return PostEdits(&window); }

    QWidget window;
    TfrmTimer1 *page = nullptr;
    TimerXManager *timers = nullptr;
};

} // namespace

TEST_F(TimersPageTest, AStartTimerShowsItsBytesAndStoresThemBack)
{
    Publish(With(1, kTimerBytes));
    TfrmTimerSetup *t1 = page->Timer(1);
    EXPECT_TRUE(t1->Enable->isChecked());
    EXPECT_EQ(t1->edDays->currentText(), QStringLiteral("Tuesday"));
    EXPECT_EQ(t1->edHours->text(), QStringLiteral("8"));
    EXPECT_EQ(t1->edMinute->text(), QStringLiteral("30"));
    EXPECT_TRUE(t1->AnalysisEnable->isChecked());
    std::vector<QString> checked;
    for (QCheckBox *box : t1->runBoxes)
        if (box->isChecked())
            checked.push_back(box->text());
    EXPECT_EQ(checked, (std::vector<QString>{"Stream 1 Sample", "Stream 2 Sample"}));
    EXPECT_TRUE(t1->SequencerEnable->isChecked());
    EXPECT_EQ(t1->SequencerEnable->text(), QStringLiteral("Start"));
    EXPECT_TRUE(t1->ManEnable->isChecked());
    EXPECT_TRUE(Box(t1, "S1M1")->isChecked());
    // What the frame shows must be enough to rebuild the timer byte for byte.
    EXPECT_EQ(Of(page->CollectTable(), 1), kTimerBytes);
}

TEST_F(TimersPageTest, StopTimersAndUnshownBitsLoseWhatTheyCannotShow)
{
    // Each change puts in something the frame has no control for. The first run byte 0x41 is
    // replaced by 0x02, so no box is left to check, and day 9 has no entry in the list.
    Bytes lost = kTimerBytes;
    lost[timerimage::Analysis] = 0x02;          // run code 1 of stream 1: no box
    lost[timerimage::Analysis + 3] = 0x80;      // bit 31
    lost[timerimage::SequencerBits + 1] = 0x02; // bit 9
    lost[timerimage::ScheduleDayOfWeek] = 9;
    Publish(With(2, kTimerBytes, With(3, lost)));

    TfrmTimerSetup *t2 = page->Timer(2);
    EXPECT_EQ(t2->gbSequencer->title(), QStringLiteral("Sequencers - (Stop)"));
    // Timer 2 holds the same bytes as timer 1 in the test above, yet it is a stop timer: its S1M
    // boxes are hidden and unchecked. So 0x03 is stored back as 0x01, keeping only the manual
    // enable.
    for (QCheckBox *box : t2->S1M)
        EXPECT_FALSE(box->isChecked() || !box->isHidden());
    const Bytes t2Stored = Of(page->CollectTable(), 2);
    EXPECT_EQ(t2Stored[timerimage::SequencerBits], 0x01);
    EXPECT_EQ(t2Stored[timerimage::SequencerBits + 1], 0x00);

    TfrmTimerSetup *t3 = page->Timer(3);
    for (QCheckBox *box : t3->runBoxes)
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    // Without a matching entry the list has index -1, which is stored as the byte 255. The day 9
    // is therefore not kept.
    EXPECT_EQ(t3->edDays->currentIndex(), -1);
    Bytes expected = kTimerBytes;
    expected[timerimage::Analysis] = 0;
    expected[timerimage::ScheduleDayOfWeek] = 255;
    EXPECT_EQ(Of(page->CollectTable(), 3), expected);
    // Timer 7 holds only zeros here and is still titled as a start timer, so the kind does not
    // come from the bytes.
    EXPECT_EQ(page->Timer(7)->gbSequencer->title(), QStringLiteral("Sequencer - (Start)"));
}

TEST_F(TimersPageTest, StartAndStopClicksFollowTheEnableRule)
{
    TfrmTimerSetup *t3 = page->Timer(3);
    t3->SequencerEnable->setChecked(true);
    EXPECT_TRUE(t3->ManEnable->isChecked());
    EXPECT_TRUE(t3->Enable->isChecked());
    t3->SequencerEnable->setChecked(false);
    EXPECT_FALSE(t3->ManEnable->isChecked());
    EXPECT_FALSE(t3->Enable->isChecked());
    // With the analysis enabled too, switching the sequencer off must leave the timer enabled,
    // since the analysis still needs it.
    t3->AnalysisEnable->setChecked(true);
    t3->SequencerEnable->setChecked(true);
    t3->SequencerEnable->setChecked(false);
    EXPECT_TRUE(t3->Enable->isChecked());

    // Only the manual enable is set in the loaded bytes. On timer 4 the sequencer's click switches
    // Enable on and off but leaves ManEnable alone, unlike timer 3 above, where it goes along.
    Bytes manual{};
    manual[timerimage::SequencerBits] = 0x01;
    Publish(With(4, manual));
    TfrmTimerSetup *t4 = page->Timer(4);
    ASSERT_TRUE(t4->ManEnable->isChecked());
    t4->SequencerEnable->setChecked(true);
    EXPECT_TRUE(t4->Enable->isChecked());
    EXPECT_TRUE(t4->ManEnable->isChecked());
    t4->SequencerEnable->setChecked(false);
    EXPECT_FALSE(t4->Enable->isChecked());
    EXPECT_TRUE(t4->ManEnable->isChecked());
}

TEST_F(TimersPageTest, PostsWaitForTheFirstShowAndAnUnchangedPostLeavesTheTableClean)
{
    TimerTable table = With(1, kTimerBytes);
    Bytes stop = kTimerBytes;
    // Timer 2 cannot give back bit 1, so 0x03 would return as 0x01 and make the table dirty.
    // Starting from 0x01 lets the unchanged post further down compare equal.
    stop[timerimage::SequencerBits] = 0x01;
    table = With(2, stop, table);
    analyzer.timers = table;
    timers->ReadFromUnit();  // the logon's read: loaded, published and clean
    // This edit is made before the first show. The post reports success and still stores nothing,
    // so a page nobody has opened cannot overwrite the table.
    page->Timer(1)->edMinute->setText(QStringLiteral("45"));
    ASSERT_EQ(SendToDatabase(), 0);
    EXPECT_EQ(timers->GetImage(), table);  // never shown: untouched

    timers->ReadFromUnit();  // the next notification replaces the unsaved minute
    EXPECT_EQ(page->Timer(1)->edMinute->text(), QStringLiteral("30"));
    // The first show, from which on posts reach the table. The one that follows carries no edit
    // and must not mark the table dirty.
    page->ActivatePage();
    EXPECT_EQ(Primary(), std::vector<TDbId>{20});
    EXPECT_EQ(db->GetExpressScan().GetPage(), 16);
    ASSERT_EQ(SendToDatabase(), 0);
    EXPECT_FALSE(timers->IsDirty());

    // An hour or a minute out of range is refused by the validation, so nothing is stored.
    page->Timer(5)->edHours->setText(QStringLiteral("24"));
    EXPECT_NE(SendToDatabase(), 0);
    // The hour is put right before the minute is spoilt, so each refusal comes from one field
    // alone. 23 and 59 are the highest values accepted.
    page->Timer(5)->edHours->setText(QStringLiteral("23"));
    page->Timer(6)->edMinute->setText(QStringLiteral("60"));
    EXPECT_NE(SendToDatabase(), 0);
    EXPECT_FALSE(timers->IsDirty());
    page->Timer(6)->edMinute->setText(QStringLiteral("59"));
    ASSERT_EQ(SendToDatabase(), 0);
    EXPECT_TRUE(timers->IsDirty());
    // Timers count from 1 and the table from 0: timer 5 starts at 4 * Size and timer 6 at 5 *
    // Size.
    EXPECT_EQ(timers->GetImage()[4 * timerimage::Size + timerimage::ScheduleHour], 23);
    EXPECT_EQ(timers->GetImage()[5 * timerimage::Size + timerimage::ScheduleMinute], 59);

    // What the analyzer holds is shown as it is and vetoes nothing.
    TimerTable odd = timers->GetImage();
    // Timer 8 gets 30:75 from the analyzer, values refused when typed. Nobody edited them, so the
    // post must pass; otherwise one odd timer would block saving the others.
    odd[7 * timerimage::Size + timerimage::ScheduleMinute] = 75;
    odd[7 * timerimage::Size + timerimage::ScheduleHour] = 30;
    analyzer.timers = odd;
    timers->ReadFromUnit();
    EXPECT_EQ(page->Timer(8)->edMinute->text(), QStringLiteral("75"));
    EXPECT_EQ(SendToDatabase(), 0);
}

TEST_F(TimersPageTest, TheStreamCountHidesRunBoxesAndTheWriteGoesToTheAnalyzer)
{
    Bytes all{};
    all[timerimage::AnalysisEnable] = 1;
    all[timerimage::ScheduleEnable] = 1;
    // The mask is built from the frame's own list of bits, so it holds no run without a box, which
    // the page would lose when it stores.
    uint32_t everyRun = 0;  // every run box of every stream
    for (int bit : TfrmTimerSetup::kRunBits)
        everyRun |= 1u << bit;
    // Splits the mask into four bytes, the lowest first: n = 0 takes bits 0 to 7, n = 3 takes bits
    // 24 to 31.
    for (int n = 0; n < 4; ++n)
        all[timerimage::Analysis + n] = static_cast<uint8_t>(everyRun >> (8 * n));
    for (int t = 1; t <= 12; ++t)
        analyzer.timers = With(t, all, analyzer.timers);
    // The stored value is one less than the count: "1" shows as 2-STREAMS and leaves the first ten
    // run boxes visible.
    Set(DataBase::kStreamsId, "1");
    db->Synchronise();
    page->ActivatePage();
    Poll(false);

    EXPECT_EQ(host.streamDisplay, QStringLiteral("2-STREAMS"));
    for (int t : {1, 12}) {
        TfrmTimerSetup *frame = page->Timer(t);
        for (int i = 0; i < TfrmTimerSetup::kRunBoxes; ++i)
            EXPECT_EQ(!frame->runBoxes[i]->isHidden(), i < 10) << t << ":" << i;
    }
    // Hidden boxes keep their state and are stored like shown ones.
    EXPECT_TRUE(page->Timer(1)->findChild<QCheckBox *>("S4C")->isChecked());
    bool doDefault = true;
    // A value that is no stream count is taken as handled, with doDefault false, but changes
    // neither the display nor the hidden boxes.
    page->StreamsDBPointValueChanged("7", doDefault);
    EXPECT_FALSE(doDefault);
    EXPECT_EQ(host.streamDisplay, QStringLiteral("2-STREAMS"));
    EXPECT_TRUE(page->Timer(1)->findChild<QCheckBox *>("S3H2S")->isHidden());

    // An edit posted and written: the database clears the runs of the absent streams.
    page->Timer(1)->edMinute->setText(QStringLiteral("15"));
    ASSERT_EQ(SendToDatabase(), 0);
    // After the post the runs of the hidden streams are still in the database's image. They go
    // only with the write below.
    EXPECT_EQ(Of(timers->GetImage(), 1)[timerimage::Analysis + 2], everyRun >> 16);
    ASSERT_EQ(db->WriteChanges(), 0);
    const Bytes written = Of(analyzer.timers, 1);
    EXPECT_EQ(written[timerimage::ScheduleMinute], 15);
    // Puts the run bits together again, the lowest byte first. Each stream has six bits, so two
    // streams keep bits 0 to 11, the mask 0xFFF.
    EXPECT_EQ(written[timerimage::Analysis] | written[timerimage::Analysis + 1] << 8 |
                  written[timerimage::Analysis + 2] << 16,
              everyRun & 0xFFF);
    EXPECT_EQ(page->Timer(1)->edMinute->text(), QStringLiteral("15"));
    EXPECT_FALSE(page->Timer(1)->findChild<QCheckBox *>("S4C")->isChecked());  // reloaded

    window.resize(1100, 900);
    EXPECT_TRUE(testsupport::GrabToPng(&window, testsupport::ShotsFolder() + QStringLiteral("/timers_page.png")));
}
