// Sequencer image and timer table: compaction, stream limits, dirty tracking and the
// publishers the pages follow.
#include <gtest/gtest.h>

#include <vector>

#include "database/sequencer.h"
#include "database/structobserver.h"
#include "database/timerx.h"

namespace {

struct Recorder : ISObserver {
    std::vector<std::vector<std::uint8_t>> seen;
    // The notification carries only a pointer, so the number of bytes to copy must be set here
    // before the first one arrives. Left at 0, each call would record an empty vector.
    std::size_t size = 0;
    void Respond(int type, void *st) override
    {
        EXPECT_EQ(type, 0);
        const auto *bytes = static_cast<const std::uint8_t *>(st);
        seen.emplace_back(bytes, bytes + size);
    }
};

using Steps = std::vector<std::pair<int, int>>; // (Stream, Run)

// Writes the number of steps to the depth byte and each step as two bytes, stream then run: {{0,
// 0}, {2, 5}} gives depth 2 and the bytes 0, 0, 2, 5. Bytes after the last step are left alone, so
// garbage in the input image stays there for Compact to clear.
void putSteps(SequencerImage &image, std::size_t depthAt, std::size_t stepsAt, const Steps &steps)
{
    image[depthAt] = static_cast<std::uint8_t>(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        image[stepsAt + 2 * i] = static_cast<std::uint8_t>(steps[i].first);
        image[stepsAt + 2 * i + 1] = static_cast<std::uint8_t>(steps[i].second);
    }
}

// Reads the list's full capacity, then cuts it to the stored depth. A depth above the capacity is
// bounded by it, so nothing past the list is read: depth 200 with capacity 32 gives 32 steps.
Steps stepsOf(const SequencerImage &image, std::size_t depthAt, std::size_t stepsAt, int capacity)
{
    Steps steps;
    for (int i = 0; i < capacity; ++i)
        steps.emplace_back(image[stepsAt + 2 * i], image[stepsAt + 2 * i + 1]);
    steps.resize(std::min<std::size_t>(image[depthAt], steps.size()));
    return steps;
}

// Joins the four bytes lowest first: FF 0F 00 00 becomes 0xFFF. The last byte is widened to
// unsigned before the shift, because its top bit would otherwise land in the sign bit of an int.
std::uint32_t analysisOf(const TimerTable &table, int n)
{
    const std::uint8_t *p = table.data() + n * timerimage::Size + timerimage::Analysis;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

TEST(SequencerCompact, KeepsStepsOfConfiguredStreamsInOrderAndZeroesTheRest)
{
    using namespace seqimage;
    SequencerImage image{};
    image.fill(0xEE); // garbage beyond every depth must not survive
    image[Enable] = 1;
    image[ManualEnable] = 1;
    image[ManualDigitalInput] = 7;
    putSteps(image, Depth, Automatic, {{0, 0}, {2, 5}, {0, 4}, {1, 2}});
    for (int k = 0; k < ManualCount; ++k) {
        const std::size_t at = ManualAt(k);
        image[at + MEnable] = 1;
        // The loop flag alternates and the digital input differs from list to list, so flags
        // copied to the wrong manual list would show.
        image[at + MLoopEnable] = static_cast<std::uint8_t>(k & 1);
        image[at + MDigitalInput] = static_cast<std::uint8_t>(k + 1);
        putSteps(image, at + MDepth, at + MSequence, {{3, 0}, {0, 2}, {1, 5}});
    }

    struct Case {
        int streamValue;
        Steps automatic;
        Steps manual;
    };
    // The stream value is one less than the number of streams, and a step stays when its stream is
    // not above it. With 1, the automatic list loses {2, 5}, the two steps behind it move up, and
    // the depth drops from 4 to 3. With 3 nothing is dropped.
    const Case cases[] = {
        {0, {{0, 0}, {0, 4}}, {{0, 2}}},
        {1, {{0, 0}, {0, 4}, {1, 2}}, {{0, 2}, {1, 5}}},
        {3, {{0, 0}, {2, 5}, {0, 4}, {1, 2}}, {{3, 0}, {0, 2}, {1, 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.streamValue);
        // Compact changes the stored image, so each case starts from a new object and the full
        // list.
        Sequencer seq;
        seq.SetImage(image);
        seq.Compact(c.streamValue);
        const SequencerImage out = seq.GetImage();

        // Rebuild the expected image from zero: flags copied, kept steps packed.
        SequencerImage expected{};
        expected[Enable] = 1;
        expected[ManualEnable] = 1;
        expected[ManualDigitalInput] = 7;
        putSteps(expected, Depth, Automatic, c.automatic);
        for (int k = 0; k < ManualCount; ++k) {
            const std::size_t at = ManualAt(k);
            expected[at + MEnable] = 1;
            expected[at + MLoopEnable] = static_cast<std::uint8_t>(k & 1);
            expected[at + MDigitalInput] = static_cast<std::uint8_t>(k + 1);
            putSteps(expected, at + MDepth, at + MSequence, c.manual);
        }
        // Comparing whole images also covers the bytes behind the kept steps, where the 0xEE
        // filling or a dropped step could remain.
        EXPECT_EQ(out, expected);
        EXPECT_EQ(stepsOf(out, Depth, Automatic, AutomaticSteps), c.automatic);
    }
}

TEST(SequencerCompact, DepthBeyondTheListIsBoundedAndNeitherNotifiesNorLoads)
{
    using namespace seqimage;
    SequencerImage image{};
    image[Depth] = 200;            // automatic list holds 32 steps
    image[ManualAt(7) + MDepth] = 9; // a manual list holds 8
    Sequencer seq;
    Recorder rec;
    rec.size = image.size();
    seq.Subscribe(&rec);
    seq.SetImage(image);
    seq.Compact(0);
    const SequencerImage out = seq.GetImage();
    EXPECT_EQ(out[Depth], AutomaticSteps); // every in-range step has stream 0
    EXPECT_EQ(out[ManualAt(7) + MDepth], ManualSteps);
    // Subscribed before SetImage, so this covers both calls: neither storing nor compacting an
    // image tells the observers.
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_FALSE(seq.IsLoaded());
}

TEST(SequencerBlock, SetImageIsSilentAndSetLoadedPublishesTheImage)
{
    Sequencer seq;
    Recorder rec;
    rec.size = sizeof(SequencerImage);
    seq.Subscribe(&rec);
    SequencerImage image{};
    image[0] = 1;
    image[227] = 9;
    seq.SetImage(image);
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_FALSE(seq.IsLoaded());
    seq.SetLoaded();
    EXPECT_TRUE(seq.IsLoaded());
    ASSERT_EQ(rec.seen.size(), 1u);
    // The recorded copy was made during the notification, so this shows that the new image was
    // already in place when the observers were called.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), rec.seen[0].begin()));
}

TEST(TimerLimit, MasksTheAnalysisBitsOfEveryTimerWhateverItsEnableBytes)
{
    struct Case {
        int streamValue;
        std::uint32_t kept;
    };
    // Each stream owns six bits, so stream value v keeps the lowest 6 * (v + 1): 6 bits are 0x3F,
    // 12 are 0xFFF, 18 are 0x3FFFF and 24 are 0xFFFFFF.
    const Case cases[] = {{0, 0x3F}, {1, 0xFFF}, {2, 0x3FFFF}, {3, 0xFFFFFF}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.streamValue);
        TimerTable table{};
        table.fill(0xFF);
        // Timers with and without their analysis and sequencer enables are all limited.
        for (int n = 0; n < timerimage::Count; ++n) {
            // One enable alternates from timer to timer and the other changes after every six, so
            // the timers carry different combinations of the two.
            table[n * timerimage::Size + timerimage::AnalysisEnable] = static_cast<std::uint8_t>(n % 2);
            table[n * timerimage::Size + timerimage::SequencerEnable] = static_cast<std::uint8_t>(n / 6);
        }
        TimerXManager timers;
        Recorder rec;
        rec.size = table.size();
        timers.Subscribe(&rec);
        timers.SetTable(table);
        timers.LimitToStreams(c.streamValue);
        const TimerTable out = timers.GetImage();
        // Starts from the input and replaces only the four analysis bytes, lowest first: 0x3FFFF
        // is written as FF FF 03 00.
        TimerTable expected = table;
        for (int n = 0; n < timerimage::Count; ++n) {
            EXPECT_EQ(analysisOf(out, n), c.kept) << "timer " << n + 1;
            for (int b = 0; b < 4; ++b)
                expected[n * timerimage::Size + timerimage::Analysis + b] = static_cast<std::uint8_t>(c.kept >> (8 * b));
        }
        EXPECT_EQ(out, expected); // nothing but the analysis bits changed
        EXPECT_TRUE(timers.IsDirty());
        // The observer was there before SetTable, so a single record means that storing the table
        // was silent and limiting it published once.
        ASSERT_EQ(rec.seen.size(), 1u);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), rec.seen[0].begin()));
    }
}

TEST(TimerLimit, MarksTheTableChangedOnlyForAKnownStreamValueAndAlwaysPublishes)
{
    TimerXManager timers;
    Recorder rec;
    rec.size = sizeof(TimerTable);
    timers.Subscribe(&rec);
    // 5 and -1 lie outside the known stream values 0 to 3: the table is not marked as changed, yet
    // the observers are still called.
    timers.LimitToStreams(5);
    EXPECT_FALSE(timers.IsDirty());
    EXPECT_EQ(rec.seen.size(), 1u);
    timers.LimitToStreams(-1);
    EXPECT_FALSE(timers.IsDirty());
    // The table of a new manager is all zero, so the mask alters no byte here. A known stream
    // value marks the table as changed all the same.
    timers.LimitToStreams(3);
    EXPECT_TRUE(timers.IsDirty());
    EXPECT_EQ(rec.seen.size(), 3u);
}

TEST(TimerBlock, SetTableMarksChangedOnlyWhenAByteDiffersAndNeverNotifies)
{
    TimerXManager timers;
    Recorder rec;
    rec.size = sizeof(TimerTable);
    timers.Subscribe(&rec);
    // Equal to the zero table a new manager starts with, so no byte differs and the flag stays
    // clear.
    timers.SetTable(TimerTable{});
    EXPECT_FALSE(timers.IsDirty());
    TimerTable table{};
    table[143] = 1;
    timers.SetTable(table);
    EXPECT_TRUE(timers.IsDirty());
    timers.SetTable(table); // equal again: the flag stays as it was
    EXPECT_TRUE(timers.IsDirty());
    EXPECT_EQ(timers.GetImage(), table);
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_FALSE(timers.IsLoaded());
    timers.SetLoaded();
    EXPECT_TRUE(timers.IsLoaded());
    EXPECT_EQ(rec.seen.size(), 1u);
}

TEST(StructPublisher, DuplicatesAreCalledTwiceAndOneDetachRemovesAll)
{
    struct Counter : ISObserver {
        int calls = 0;
        void Respond(int, void *) override { ++calls; }
    } a, b;
    // An observer that detaches itself while being notified must not disturb the walk.
    struct SelfDetach : ISObserver {
        SPublisher *pub = nullptr;
        int calls = 0;
        void Respond(int, void *) override
        {
            ++calls;
            pub->Detach(this);
        }
    } c;
    SPublisher pub;
    c.pub = &pub;
    pub.Attach(&a);
    pub.Attach(&c);
    pub.Attach(&a);
    pub.Attach(&b);
    // The order is a, c, a, b, and c removes itself in the middle. If the walk ran over the live
    // list by position, the entries would shift and the second a would be skipped, leaving a.calls
    // at 1.
    pub.Notify(0, nullptr);
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 1);
    // Both entries of a go with this one call, and c is already gone, so the next round reaches
    // only b.
    pub.Detach(&a);
    pub.Notify(0, nullptr);
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 2);
    EXPECT_EQ(c.calls, 1);
}

TEST(StructObserverComponent, ForwardsEachNotificationToItsHandler)
{
    Sequencer seq;
    TKStructOberver observer;
    seq.Subscribe(&observer);
    seq.SetLoaded(); // no handler connected: ignored
    std::vector<std::uint8_t> seen;
    QObject::connect(&observer, &TKStructOberver::OnSChanged, [&](int type, void *st) {
        EXPECT_EQ(type, 0);
        // The pointer refers to the image's bytes, and byte 5 is the one set to 42 below.
        seen.push_back(static_cast<const std::uint8_t *>(st)[5]);
    });
    SequencerImage image{};
    image[5] = 42;
    seq.SetImage(image);
    seq.SetLoaded();
    // Exactly one entry: the first SetLoaded came before the handler was connected, and SetImage
    // does not notify.
    EXPECT_EQ(seen, std::vector<std::uint8_t>{42});
}
