// The catalogue service: type and units vocabulary, the id-to-index map and the choice of
// catalogue by the analyzer's version text, with its warning for an unknown version.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "database/rosetta.h"
#include "platform/dialogs.h"

namespace {

// Gives each test a scripted dialog service, so that the version warning is recorded instead of
// shown, and releases the manager afterwards, so that its map and the known-table flag do not
// reach the next test.
class RosettaManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto service = std::make_unique<platform::ScriptedDialogService>();
        // The raw pointer is taken before the move, since the dialog module owns the service from
        // then on. It may be used until TearDown replaces the service.
        dialogs = service.get();
        platform::SetDialogs(std::move(service));
    }
    void TearDown() override
    {
        RosettaManager::Release();
        platform::SetDialogs(nullptr);
    }
    static bool TableKnown() { return RosettaManager::IsTableKnown(); }
    platform::ScriptedDialogService *dialogs = nullptr;
};

TEST(RosettaTypes, NamesSizesAndUnits)
{
    Rosetta17041417 table;
    struct Case {
        uint16_t index;
        const char *typeName;
        int size;
    };
    // Baud rate (type 15), alarm actions (21), text (13), float, boolean, trigger mask (22).
    const Case cases[] = {{959, "Acceleration ", 0}, {10, "unsigned short", 2}, {2, "text", 0},
                          {66, "float", 4},          {979, "boolean", 1},       {772, "unsigned long", 4}};
    for (const Case &c : cases) {
        EXPECT_STREQ(table.TypeName(c.index), c.typeName) << c.index;
        EXPECT_EQ(table.TypeSize(c.index), c.size) << c.index;
    }
    // Codes outside the table, below or above it, get the same name and the size 0 as types
    // without a name of their own, such as index 959. The trailing blank is part of the text.
    EXPECT_STREQ(RosettaTypeName(-3), "Acceleration ");
    EXPECT_STREQ(RosettaTypeName(26), "Acceleration ");
    EXPECT_EQ(RosettaTypeSize(127), 0);

    EXPECT_STREQ(table.UnitsName(959), "bps");      // id 306
    EXPECT_STREQ(table.UnitsName(0), "unknown");    // id 500
    EXPECT_STREQ(table.UnitsName(8), "seconds");    // id 10
    EXPECT_EQ(table.Count(), 1359);
    EXPECT_EQ(table.Version(), "17041417");
    EXPECT_EQ(table.Name(118), "Stream 1: Sample: Stream Calibration Used");
}

TEST(RosettaTypes, GroupRowsOfRecords)
{
    Rosetta17041417 table;
    const POINTGROUP_INFO *row = FindPointGroup(table.Group(118));   // id 1614, group 0x21
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->groupName, "Stream 1");
    EXPECT_STREQ(row->subgroupName, "Normal");
    EXPECT_EQ(row->major, 0x20);
    uint16_t index1615 = 0;
    // Searches by id, as the index is not known here. If the id were absent, Id would throw at
    // index 1359 and end the loop.
    while (table.Id(index1615) != 1615)
        ++index1615;
    EXPECT_EQ(table.Group(index1615), 0x22);
    // Group 0x22 has no row, so code that looks up a record's group must expect null.
    EXPECT_EQ(FindPointGroup(table.Group(index1615)), nullptr);
}

TEST(RosettaTypes, IndexBeyondTableIsRefused)
{
    Rosetta17041417 table;
    // 1358 is the last valid index of the 1359 records, and 1359 the first refused one.
    EXPECT_NO_THROW(table.Id(1358));
    EXPECT_THROW(table.Id(1359), std::out_of_range);
    EXPECT_THROW(table.Name(65535), std::out_of_range);
    EXPECT_THROW(table.TypeSize(1359), std::out_of_range);
}

TEST_F(RosettaManagerTest, BeforeAnyRebuildOnlyTheVersionPointHasAnIndex)
{
    RosettaManager *m = RosettaManager::Instance();
    EXPECT_EQ(m->GetAnalyzerTable(), nullptr);
    // Id 500 answers 0 without a map, so this point can be read before any catalogue has been
    // chosen. Other ids give -1 until a rebuild.
    EXPECT_EQ(m->PointIndex(500), 0);
    EXPECT_EQ(m->PointIndex(507), -1);
    EXPECT_EQ(m->PointIndex(0), -1);
    EXPECT_EQ(m->GetTable()->Count(), 1359);
}

TEST_F(RosettaManagerTest, KnownVersionMapsEveryIdToItsIndex)
{
    RosettaManager *m = RosettaManager::Instance();
    m->CreateOwnTable("17041417");
    m->Rebuild("17041417");
    RosettaInterface *own = m->GetTable();
    // This also shows that the ids are unique: if two records shared one, the map could hold only
    // one of their indexes and the other would fail.
    for (int i = 0; i < own->Count(); ++i)
        ASSERT_EQ(m->PointIndex(own->Id(static_cast<uint16_t>(i))), i);
    EXPECT_EQ(m->PointIndex(507), 1);
    EXPECT_EQ(m->PointIndex(65535), 1358);
    EXPECT_EQ(m->PointIndex(5), -1);     // not a catalogue id
    // The warning belongs to unknown versions only, so a known one must leave no dialog record.
    EXPECT_TRUE(dialogs->Records().empty());
    EXPECT_TRUE(TableKnown());
}

TEST_F(RosettaManagerTest, UnknownVersionWarnsOnceAndClearsTableKnown)
{
    RosettaManager *m = RosettaManager::Instance();
    m->CreateOwnTable("17041417");
    for (const char *version : {"17041418", ""}) {
        SCOPED_TRACE(version);
        // Counted before both rebuilds, so the one with the known version must not add a box
        // either.
        const size_t before = dialogs->Records().size();
        // Sets the known-table flag again, so that the check below cannot pass on what the round
        // before left behind.
        m->Rebuild(RosettaFactory::kOwnVersion);
        m->Rebuild(version);
        // Asserted, because back() needs at least one record.
        ASSERT_EQ(dialogs->Records().size(), before + 1);
        const auto &box = dialogs->Records().back();
        EXPECT_EQ(box.kind, platform::ScriptedDialogService::Kind::MessageDlg);
        EXPECT_EQ(box.type, platform::MsgDlgType::Warning);
        EXPECT_EQ(box.buttons, unsigned(platform::mbOK));
        EXPECT_EQ(box.text, "Unknow version of database was found!\n"
                            "The data may not display correctly and Firmware should be upgraded!\n"
                            "The GUI will automatically switch into Read Only mode.");
        EXPECT_FALSE(TableKnown());
        // After an unknown version the map is still filled, with the same indexes as for the known
        // one, so points can still be read.
        EXPECT_EQ(m->PointIndex(507), 1);
        EXPECT_EQ(m->PointIndex(65535), 1358);
    }
    // A later logon to a known analyzer sets the flag again, and so does the release of the
    // catalogues that ends the point database.
    m->Rebuild("17041417");
    EXPECT_TRUE(TableKnown());
    // Clears the flag first, so that the release has something to restore. IsTableKnown is static
    // and can be asked without creating a new manager. TearDown then releases a second time, which
    // has to work with none left.
    m->Rebuild("17041418");
    RosettaManager::Release();
    EXPECT_TRUE(TableKnown());
}

} // namespace
