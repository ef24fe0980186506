// Lists derived from the catalogue: analog-output sources, log ids and the point tree.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <set>

#include "database/analogoutput.h"
#include "database/logid.h"
#include "database/pointtree.h"
#include "database/rosetta.h"

// List index and point id must lead back to each other, and a value with no partner must give -1
// or a null entry. Both singletons are released at the end so that a later test starts with new
// ones.
TEST(AnalogOutputList, MapsListIndexesToSourcePointsAndBack)
{
    AnalogOutputCollection *list = AnalogOutputCollection::Instance();
    list->Fill();
    list->Fill(); // a refill starts from empty
    // A refill that appended would give 160 entries. The valid list indexes are thus 0 to 79.
    ASSERT_EQ(list->Count(), 80);

    struct Case {
        int index;
        int pointId;
    };
    // The pairs take both ends of the list and places where the ids jump, such as 4 to 1272 beside
    // 5 to 38, so that a list shifted by one entry fails.
    const Case cases[] = {{0, 21}, {4, 1272}, {5, 38}, {6, 134}, {27, 1411}, {47, 1647},
                          {48, 520}, {61, 494}, {67, 501}, {68, 1161}, {79, 1172}};
    for (const Case &c : cases) {
        EXPECT_EQ(list->PointOfIndex(c.index), c.pointId) << c.index;
        EXPECT_EQ(list->IndexOfPoint(c.pointId), c.index) << c.pointId;
        // Asserted, because the next line dereferences the entry.
        ASSERT_NE(list->At(c.index), nullptr);
        EXPECT_EQ(list->At(c.index)->listIndex, c.index);
    }
    EXPECT_EQ(list->At(0)->description, "Stream 1: Gain");
    EXPECT_EQ(list->PointOfIndex(80), -1);
    EXPECT_EQ(list->PointOfIndex(-1), -1);
    EXPECT_EQ(list->At(80), nullptr);
    EXPECT_EQ(list->At(-1), nullptr);
    // Id 500 is in the catalogue, at index 0, but it is not a source in this list.
    EXPECT_EQ(list->IndexOfPoint(500), -1);
    AnalogOutputCollection::Release();
    RosettaManager::Release();
}

TEST(LogIdAllocator, PicksFreeCodesInStepsOfEight)
{
    UniqueLogID *ids = UniqueLogID::Instance();
    EXPECT_TRUE(ids->Contains(0));
    // With only code 0 taken the search gives 9, not 1.
    EXPECT_EQ(ids->FirstFree(), 9);
    ids->Add(1);
    ids->Add(9);
    ids->Add(9); // no duplicate
    // One step on from 1 is 9, which is taken, so the search goes on to 17.
    EXPECT_EQ(ids->NextFree(1), 17);
    EXPECT_EQ(ids->FirstFree(), 17);
    EXPECT_EQ(ids->NextFree(250), 17); // past 255 falls back to the first free code
    ids->Add(17);
    // 249 + 8 is 257, past 255, so this falls back to the first free code as well; 17 is taken by
    // now, which leaves 25.
    EXPECT_EQ(ids->NextFree(249), 25);
    EXPECT_FALSE(ids->Contains(17 + 8)); // neither choice registers the code
    ids->Clear();
    // Clear drops code 0 too, whereas a new list starts with it.
    EXPECT_FALSE(ids->Contains(0));
    EXPECT_EQ(ids->NextFree(1), 9);
    UniqueLogID::Release();
    EXPECT_TRUE(UniqueLogID::Instance()->Contains(0)); // a new list starts with code 0
    UniqueLogID::Release();
}

namespace {

// Caption path of every point node, and the folders under the root.
struct TreeContent {
    QStringList folders;
    // A multiset, so that a point shown twice counts twice and fails the comparison with the
    // expected indexes.
    std::multiset<int> points; // catalogue indexes
    // An entry is made only when a point is inserted, so an empty folder appears in folders but
    // not here.
    std::map<QString, std::set<int>> groupsByFolder;
};

// Walks root, folders and points, and checks the roles of the nodes on the way. The tree must be
// built already, since item 0 is taken as the root.
TreeContent contentOf(QTreeWidget &tree)
{
    TreeContent content;
    const RosettaInterface *table = RosettaManager::Instance()->GetTable();
    QTreeWidgetItem *root = tree.topLevelItem(0);
    for (int f = 0; f < root->childCount(); ++f) {
        QTreeWidgetItem *folder = root->child(f);
        content.folders << folder->text(0);
        // Index 0 is a valid point, so folders carry -1 where points carry their catalogue index.
        EXPECT_EQ(folder->data(0, PointTreeAdapter::DataRole).toInt(), -1);
        EXPECT_EQ(folder->data(0, PointTreeAdapter::ImageRole).toInt(), 1);
        for (int p = 0; p < folder->childCount(); ++p) {
            const int index = folder->child(p)->data(0, PointTreeAdapter::DataRole).toInt();
            EXPECT_EQ(folder->child(p)->data(0, PointTreeAdapter::ImageRole).toInt(), 0);
            EXPECT_EQ(folder->child(p)->text(0).toStdString(), table->Name(static_cast<uint16_t>(index)));
            content.points.insert(index);
            content.groupsByFolder[folder->text(0)].insert(table->Group(static_cast<uint16_t>(index)));
        }
    }
    return content;
}

} // namespace

TEST(PointTree, ModbusTreeHoldsEveryMappablePointInItsGroupFolderAndNoEmptyFolder)
{
    QTreeWidget tree;
    PointTreeAdapter(&tree, "ModbusUsePoint.xml", QStringLiteral("Avaiable Points")).Build();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Avaiable Points"));
    EXPECT_EQ(root->data(0, PointTreeAdapter::DataRole).toInt(), -1);
    EXPECT_TRUE(root->isExpanded());

    const TreeContent content = contentOf(tree);
    const RosettaInterface *table = RosettaManager::Instance()->GetTable();
    std::multiset<int> expected;
    for (int i = 0; i < table->Count(); ++i) {
        const auto index = static_cast<uint16_t>(i);
        const uint8_t group = table->Group(index);
        // True for the groups 0x22, 0x32, 0x42 and 0x52, one for each stream.
        const bool totalSulphur = (group & 0x0F) == 2 && group >= 0x22 && group <= 0x52;
        if ((table->UsageFlags(index) & usageModbus) && !totalSulphur)
            expected.insert(i);
    }
    EXPECT_EQ(content.points, expected);
    for (const auto &[folder, groups] : content.groupsByFolder)
        EXPECT_FALSE(groups.empty()) << folder.toStdString();
    // Fails on an empty folder, which has no map entry, and on two folders with the same caption,
    // which share one.
    EXPECT_EQ(content.folders.size(), static_cast<qsizetype>(content.groupsByFolder.size()));
    // Each stream folder holds only its own stream's groups, never the total sulphur runs.
    for (const auto &[folder, groups] : content.groupsByFolder) {
        for (int stream = 1; stream <= 4; ++stream) {
            if (folder != QStringLiteral("Stream %1").arg(stream))
                continue;
            // Stream 1 gives 0x20 and stream 4 gives 0x50. For stream 1 the groups 0x20 to 0x26
            // pass, except 0x22.
            const int head = (stream + 1) << 4;
            for (int group : groups)
                EXPECT_TRUE(group >= head && group <= head + 6 && group != head + 2) << std::hex << group;
        }
    }
    // The loop above also passes when the tree has no stream folder at all, so one is asked for by
    // name.
    EXPECT_TRUE(content.folders.contains(QStringLiteral("Stream 3")));
    RosettaManager::Release();
}

TEST(PointTree, LogTreeTakesTheLoggablePointsAndFoldersKeepTheirOrder)
{
    QTreeWidget tree;
    PointTreeAdapter(&tree, "LogUsePoint.xml", QStringLiteral("Avaiable Points")).Build();
    const TreeContent content = contentOf(tree);
    const RosettaInterface *table = RosettaManager::Instance()->GetTable();
    for (int index : content.points)
        EXPECT_TRUE(table->UsageFlags(static_cast<uint16_t>(index)) & usageLoggable);
    const QStringList order = {"Globals", "Stream 1", "Stream 2", "Stream 3", "Stream 4", "IO", "Factory",
                               "Communication", "Input/Output", "Non-Persistant Factory Entries",
                               "Alarms/Status", "Actions"};
    qsizetype last = -1;
    for (const QString &folder : content.folders) {
        // A folder may be absent, but the positions must rise: "Stream 1" (1) before "IO" (5)
        // passes, the reverse fails. A caption not in the list gives -1, which is not above last,
        // so it fails too.
        const qsizetype at = order.indexOf(folder);
        EXPECT_GT(at, last) << folder.toStdString();
        last = at;
    }
    RosettaManager::Release();
}
