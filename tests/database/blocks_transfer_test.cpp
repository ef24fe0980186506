// The sequencer image, the timer table and the Modbus map through the request codec and the
// real Lintrel to the simulated analyzer over loopback TCP and back: byte-exact round trips,
// refused writes and failed reads.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "livelink.h"
#include "point_pool.h"
#include "requests_model.h"
#include "simanalyzer.h"
#include "database/commdbpointfacade.h"
#include "database/dbpoint.h"
#include "database/modbuslist.h"
#include "database/rosetta.h"
#include "database/sequencer.h"
#include "database/timerx.h"

namespace {

using sim::Fault;

// One counter takes both observer interfaces: both Respond overloads add to calls, so a single
// Count attached to the sequencer, the timers and the map gives one sum. A sum of 0 then proves
// that none of them published.
struct Count : ISObserver, IMBObserver {
    int calls = 0;
    void Respond(int, void *) override { ++calls; }
    void Respond(TMBGProfile, int, std::string, int) override { ++calls; }
};

class BlockTransfer : public ::testing::Test {
public:
    void SetUp() override
    {
        // The station address has to be the same 7 that is handed to ConnectBinding below.
        server.SetAddress(7);
        QString why;
        comm = sim::ConnectBinding(server.ListenTcp(), 7, &why);
        // A fatal assertion in SetUp makes gtest skip the test body, so the tests use comm without
        // a null check.
        ASSERT_TRUE(comm) << why.toStdString();
        // Install takes over the facade, but the facade holds just a raw pointer to comm, which
        // stays owned by the fixture.
        CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(comm.get()));
    }
    void TearDown() override
    {
        // The order follows who points to whom. The list was built with a lookup into points, so
        // it goes before they are cleared; the facade goes before the comm it points to.
        list.reset();
        points.Clear();
        CommDBPointFacade::Release();
        comm.reset();
        RosettaManager::Release();
    }

    DatabasePoint *Find(std::uint16_t id) { return points.Find(id); }
    // The returned reference is good until the next List call, which destroys the list behind it.
    ModbusList &List(int mode)
    {
        // Without this reset, make_unique would build the new list first and the assignment would
        // destroy the old one afterwards, so the old destructor would take away the image now in
        // use by the new list.
        list.reset(); // the old list takes the process's map image with it
        list = std::make_unique<ModbusList>(mode, points.Lookup());
        return *list;
    }
    int Sent() const { return server.RequestCount(); }
    // Needs at least one recorded request, since back() on an empty list is undefined.
    QByteArray LastRequest() const { return server.Requests().back().block; }

    sim::SimAnalyzer server;
    sim::AnalyzerModel &analyzer = sim::Model(server);
    std::unique_ptr<Communications> comm;
    PointPool points; // the simulated analyzer uses the same catalogue
    std::unique_ptr<ModbusList> list;
};

template <std::size_t N>
std::array<std::uint8_t, N> pattern(std::uint8_t seed)
{
    // The step of 7 is odd, so the values repeat after 256 bytes at the earliest: in blocks of 228
    // or 144 bytes no two are equal, and a shifted or swapped byte shows. With seed 3 the bytes
    // run 3, 10, 17, and at i = 37 the sum 262 wraps to 6.
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
    return bytes;
}

} // namespace

TEST_F(BlockTransfer, SequencerImageRoundTripsByteForByte)
{
    Sequencer seq;
    Count seen;
    seq.Subscribe(&seen);
    EXPECT_FALSE(seq.WriteToUnit()); // never read nor loaded: nothing is sent
    EXPECT_EQ(Sent(), 0);

    analyzer.sequencer = pattern<228>(3);
    seq.ReadFromUnit();
    EXPECT_TRUE(seq.IsLoaded());
    EXPECT_EQ(seq.GetImage(), analyzer.sequencer);
    EXPECT_EQ(seen.calls, 1);

    const SequencerImage edited = pattern<228>(99);
    seq.SetImage(edited);
    ASSERT_TRUE(seq.WriteToUnit());
    EXPECT_EQ(analyzer.sequencer, edited);
    // The 228 image bytes follow a length byte and a type byte, which makes 230, still small
    // enough for the one-byte length.
    ASSERT_EQ(LastRequest().size(), 230);
    EXPECT_EQ(static_cast<std::uint8_t>(LastRequest()[1]), 0x3E);
    // The local copy is zeroed so that the next read has to bring the edited image back from the
    // analyzer.
    seq.SetImage(SequencerImage{});
    seq.ReadFromUnit();
    EXPECT_EQ(seq.GetImage(), edited);

    // A wrong reply type makes a write return false, where the reads further down throw LinkError.
    server.QueueFault(sim::Fault::WrongType());
    EXPECT_FALSE(seq.WriteToUnit());
}

TEST_F(BlockTransfer, TimerTableRoundTripsAndARefusedWriteStaysChanged)
{
    TimerXManager timers;
    EXPECT_FALSE(timers.WriteToUnit());
    EXPECT_EQ(Sent(), 0);

    analyzer.timers = pattern<144>(5);
    timers.SetTable(pattern<144>(1)); // changed, then replaced by the read
    timers.ReadFromUnit();
    EXPECT_EQ(timers.GetImage(), analyzer.timers);
    EXPECT_FALSE(timers.IsDirty());

    const TimerTable edited = pattern<144>(77);
    timers.SetTable(edited);
    // One queued fault spoils one reply. The first write uses it up, so the second goes through
    // without any clearing.
    server.QueueFault(sim::Fault::WrongType());
    EXPECT_FALSE(timers.WriteToUnit());
    EXPECT_TRUE(timers.IsDirty()); // the next write tries again
    ASSERT_TRUE(timers.WriteToUnit());
    EXPECT_FALSE(timers.IsDirty());
    EXPECT_EQ(analyzer.timers, edited);
    timers.ReadFromUnit();
    EXPECT_EQ(timers.GetImage(), edited);
}

TEST_F(BlockTransfer, AWrongTypeOrFailedReadNeitherLoadsNorPublishes)
{
    analyzer.sequencer = pattern<228>(1);
    analyzer.timers = pattern<144>(2);
    // The profile starts with 0 while the list under test is opened in mode 1, so a profile
    // adopted too early would show in GetMode.
    analyzer.modbusProfile = ModbusMapProfile{0, {ModbusSlot{0, 2}, {}, {}, {}}}.Bytes();
    ModbusMapEntry{0, 8, 1, 329}.ToBytes(analyzer.modbusEntries[0].data());
    ModbusMapEntry{0, 8, 1, 388}.ToBytes(analyzer.modbusEntries[1].data());

    enum Block { Seq, Timers, Map };
    struct Case {
        const char *name;
        Block block;
        std::function<void(BlockTransfer &)> spoil; // makes the read's next reply bad
    };
    const auto wrongType = [](BlockTransfer &t) { t.server.QueueFault(sim::Fault::WrongType()); };
    const auto errorReply = [](BlockTransfer &t) { t.server.QueueFault(sim::Fault::ErrorReply()); };
    const Case cases[] = {
        {"sequencer, wrong type", Seq, wrongType},
        {"sequencer, error reply", Seq, errorReply},
        {"timers, wrong type", Timers, wrongType},
        {"timers, error reply", Timers, errorReply},
        {"map profile, wrong type", Map, wrongType},
        {"map entry, wrong type",
         Map, [](BlockTransfer &t) { t.analyzer.alter[0x14] = [](sim::Bytes &reply) { reply[1] = 0x77; }; }},
        {"map entry, error reply",
         Map, [](BlockTransfer &t) {
             t.server.QueueFault(Fault{}); // the profile is answered
             // Faults are used up one per request, in order. Two plain ones let two replies
             // through and the third fails, so the load breaks off partway and must still leave
             // the list empty.
             t.server.QueueFault(Fault{});
             t.server.QueueFault(sim::Fault::ErrorReply());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearFaults();
        // An alter hook stays in force until it is removed, unlike a queued fault, and would spoil
        // the later cases too.
        analyzer.alter.clear();
        Sequencer seq;
        TimerXManager timers;
        ModbusList &map = List(1);
        Count seen;
        seq.Subscribe(&seen);
        timers.Subscribe(&seen);
        map.AttachObserver(&seen);
        // Spoiled once the objects are set up, directly ahead of the read it is meant for.
        c.spoil(*this);
        switch (c.block) {
        case Seq:
            EXPECT_THROW(seq.ReadFromUnit(), LinkError);
            break;
        case Timers:
            EXPECT_THROW(timers.ReadFromUnit(), LinkError);
            break;
        case Map:
            EXPECT_THROW(map.LoadFromUnit(), LinkError);
            break;
        }
        // All three objects are checked in every case, the two that were not read as well. The
        // analyzer's blocks are not all zero, so a partly copied reply would differ from the empty
        // images.
        EXPECT_FALSE(seq.IsLoaded());
        EXPECT_FALSE(timers.IsLoaded());
        EXPECT_EQ(seq.GetImage(), SequencerImage{});
        EXPECT_EQ(timers.GetImage(), TimerTable{});
        EXPECT_EQ(map.GetMode(), 1);
        EXPECT_EQ(map.Count(), 0);
        EXPECT_EQ(seen.calls, 0);
    }
}

TEST_F(BlockTransfer, MapImageWrittenAndReadBackIsIdentical)
{
    struct Case {
        int mode;
        // In mode 2 point 450 is listed under two kinds, so one point may take more than one
        // register.
        std::vector<std::pair<std::uint16_t, int>> registers; // (point id, kind)
    };
    const Case cases[] = {
        {0, {{329, mbkEnronCoil}, {10, mbkEnronShort}, {450, mbkEnronFloat}, {388, mbkEnronLong}, {395, mbkEnronFloat}}},
        {1, {{329, mbkM16OutputStatus}, {450, mbkM16InputStatus}, {395, mbkM16InputRegister}, {10, mbkM16HoldingRegister}}},
        {2, {{329, mbkM32OutputStatus}, {450, mbkM32InputFloat}, {395, mbkM32InputShort}, {388, mbkM32HoldingLong},
             {10, mbkM32HoldingShort}, {450, mbkM32InputLong}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ModbusList &out = List(c.mode);
        for (const auto &[id, kind] : c.registers)
            ASSERT_GE(out.AddPoint(Find(id), kind), 0);
        ASSERT_TRUE(out.WriteToUnit());
        out.ExportToAdapter();
        // Image and profile are copied here because the next List call destroys the list that out
        // refers to.
        const ModbusMapImage written = out.GetImage();
        const ModbusMapProfile profile = out.GetProfile();
        EXPECT_EQ(analyzer.modbusProfile, profile.Bytes());
        // The image holds the 17 profile bytes and then 5 bytes per entry: entry 2 starts at 17 +
        // 5 * 2 = 27.
        for (std::size_t n = 0; n < c.registers.size(); ++n)
            EXPECT_TRUE(std::equal(analyzer.modbusEntries[n].begin(), analyzer.modbusEntries[n].end(),
                                   written.begin() + 17 + 5 * static_cast<std::ptrdiff_t>(n)));

        // Opened in another mode than the one written (0 becomes 1, 2 becomes 0), so the mode
        // found after the load must have come from the analyzer.
        ModbusList &in = List((c.mode + 1) % 3);
        in.LoadFromUnit();
        EXPECT_EQ(in.GetMode(), c.mode);
        EXPECT_EQ(in.GetImage(), written);
        EXPECT_EQ(in.GetStoredProfile(), profile);
        EXPECT_EQ(in.GetProfile(), profile);
    }
}
