// The Modbus map image: entry encoding and decoding, the recomputed profile and the map
// file, including files that must be refused without touching the image held.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "database/modbusmap.h"

namespace {

class ModmapFixture : public ::testing::Test {
protected:
    void SetUp() override { adapter = ModmapAdapter::Instance(); }
    // Destroying the shared instance gives the next test a new adapter without entries or mode
    // from this one.
    void TearDown() override { ModmapAdapter::DestroyInstance(); }

    std::string path(const char *name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    // The file is closed when f goes out of scope, so the bytes can be read once this returns. A
    // failed ASSERT here leaves only this helper; the calling test goes on.
    void writeFile(const std::string &file, const QByteArray &bytes) const
    {
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray bytesOf(const ModbusMapImage &image)
    {
        return QByteArray(reinterpret_cast<const char *>(image.data()), static_cast<qsizetype>(image.size()));
    }

    ModmapAdapter *adapter = nullptr;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ModmapFixture, EncodesEachKindAndDecodesItBack)
{
    struct Case {
        int kind;
        int mode;
        // Passed to AddEntry. In mode 0 it becomes ACCESS. In modes 1 and 2 the cases pass the
        // opposite of the expected ACCESS, to show that the kind decides: kind 5 is given 0 and
        // yields 1.
        std::uint8_t writable;
        ModbusMapEntry entry; // LSMS, FORMAT, ACCESS, UNIQUEID
        int decoded;
        int slot;
    };
    // Kind 4, the Enron archive, can be encoded but not read back: its FORMAT 0xFF decodes to no
    // kind and no slot.
    const Case cases[] = {
        {0, 0, 1, {0, 8, 1, 329}, 0, 0},
        {1, 0, 0, {0, 5, 0, 329}, 1, 1},
        {2, 0, 1, {0, 4, 1, 329}, 2, 2},
        {3, 0, 0, {0, 0, 0, 329}, 3, 3},
        {4, 0, 1, {0, 0xFF, 1, 329}, ModbusNoKind, ModbusNoSlot},
        {5, 1, 0, {0, 8, 1, 329}, 5, 1},
        {6, 1, 1, {0, 8, 0, 329}, 6, 0},
        {7, 1, 1, {0, 5, 0, 329}, 7, 2},
        {8, 1, 0, {0, 5, 1, 329}, 8, 3},
        {9, 2, 0, {0, 8, 1, 329}, 9, 1},
        {10, 2, 1, {0, 8, 0, 329}, 10, 0},
        {11, 2, 1, {0, 2, 0, 329}, 11, 2},
        {12, 2, 1, {1, 1, 0, 329}, 12, 2},
        {13, 2, 1, {1, 0, 0, 329}, 13, 2},
        {14, 2, 0, {0, 2, 1, 329}, 14, 3},
        {15, 2, 0, {1, 1, 1, 329}, 15, 3},
        {16, 2, 0, {1, 0, 1, 329}, 16, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        adapter->Clear();
        adapter->SetMode(c.mode);
        ASSERT_TRUE(adapter->AddEntry(c.kind, 329, c.writable));
        EXPECT_EQ(adapter->GetEntry(0), c.entry);
        EXPECT_EQ(adapter->KindOfEntry(0), c.decoded);
        EXPECT_EQ(adapter->RegisterClassOfEntry(0), c.slot);
        const auto &image = adapter->GetImage();
        // After the 17 profile bytes come LSMS, FORMAT and ACCESS, then the id. 329 is 0x149, so
        // the bytes are 0x49 and 0x01.
        EXPECT_EQ(image[17 + 3], 329 & 0xFF); // UNIQUEID little-endian
        EXPECT_EQ(image[17 + 4], 329 >> 8);
    }
    // Combinations the layout does not define decode to no kind.
    adapter->Clear();
    adapter->SetMode(1);
    adapter->AddEntry(mbkM32InputShort, 1, 0); // FORMAT 2 means nothing in mode 1
    EXPECT_EQ(adapter->KindOfEntry(0), ModbusNoKind);
    // The entry bytes do not hold the kind; it is worked out from them and the current mode, so a
    // mode outside 0 to 2 gives none.
    adapter->SetMode(3);
    EXPECT_EQ(adapter->KindOfEntry(0), ModbusNoKind);
}

TEST_F(ModmapFixture, TheHundredAndFirstEntryIsRefused)
{
    for (int i = 0; i < ModbusMaxEntries; ++i)
        ASSERT_TRUE(adapter->AddEntry(mbkEnronFloat, static_cast<std::uint16_t>(i), 0));
    const ModbusMapImage before = adapter->GetImage();
    // A refused entry leaves both the count and the image bytes as they were.
    EXPECT_FALSE(adapter->AddEntry(mbkEnronFloat, 7, 0));
    EXPECT_EQ(adapter->GetEntryCount(), ModbusMaxEntries);
    EXPECT_EQ(adapter->GetImage(), before);
    // Index 100 is one past the last entry and gives a blank entry.
    EXPECT_EQ(adapter->GetEntry(ModbusMaxEntries), ModbusMapEntry{});
}

TEST_F(ModmapFixture, RecomputedProfileFollowsTheGroupOrderOfTheMode)
{
    // Mode 0: 2 coils then 1 float.
    adapter->SetMode(0);
    adapter->AddEntry(mbkEnronCoil, 1, 1);
    adapter->AddEntry(mbkEnronCoil, 2, 1);
    adapter->AddEntry(mbkEnronFloat, 3, 0);
    // Needed before the profile is read, since it derives the slots from the entries added above.
    adapter->RecomputeProfile();
    ModbusMapProfile p = adapter->GetImageProfile();
    EXPECT_EQ(p.mode, 0);
    EXPECT_EQ(p.ranges[0], (ModbusSlot{0, 2}));
    // An empty group has count 0 but still takes the running start, so shorts and longs both stand
    // at 2 and the float follows there.
    EXPECT_EQ(p.ranges[1], (ModbusSlot{2, 0}));
    EXPECT_EQ(p.ranges[2], (ModbusSlot{2, 0}));
    EXPECT_EQ(p.ranges[3], (ModbusSlot{2, 1}));

    // Mode 1: output status (slot 1) comes before input status (slot 0).
    adapter->Clear();
    adapter->SetMode(1);
    for (int i = 0; i < 3; ++i)
        adapter->AddEntry(mbkM16OutputStatus, 10, 1);
    for (int i = 0; i < 2; ++i)
        adapter->AddEntry(mbkM16InputStatus, 11, 0);
    adapter->RecomputeProfile();
    p = adapter->GetImageProfile();
    // The three output entries occupy 0 to 2, so input status starts at 3 although its slot has
    // the lower number. The empty register slots start at 3 + 2 = 5.
    EXPECT_EQ(p.ranges[0], (ModbusSlot{3, 2}));
    EXPECT_EQ(p.ranges[1], (ModbusSlot{0, 3}));
    EXPECT_EQ(p.ranges[2], (ModbusSlot{5, 0}));
    EXPECT_EQ(p.ranges[3], (ModbusSlot{5, 0}));
}

TEST_F(ModmapFixture, SavedFileIsExactlyTheImageAndReopensIdentical)
{
    adapter->SetMode(2);
    adapter->AddEntry(mbkM32OutputStatus, 329, 1);
    adapter->AddEntry(mbkM32InputFloat, 450, 0);
    adapter->AddEntry(mbkM32HoldingLong, 10, 1);
    const std::string file = path("map.640mb");
    ASSERT_EQ(adapter->SaveToFile(file), mbfOk);
    // Taken after the save, because saving recomputes the profile inside the image.
    const ModbusMapImage saved = adapter->GetImage();

    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytesOf(saved)); // no header, 517 bytes

    // Emptied first, so that the image compared below can only have come from the file.
    adapter->Clear();
    ASSERT_EQ(adapter->LoadFromFile(file), mbfOk);
    EXPECT_EQ(adapter->GetImage(), saved);
    EXPECT_EQ(adapter->GetEntryCount(), 3);
}

TEST_F(ModmapFixture, MalformedFilesAreRefusedAndLeaveTheImageAlone)
{
    // A valid image with three blank entries. Each bad file below differs from it in one respect,
    // so its refusal has a single cause.
    ModbusMapImage good{};
    ModbusMapProfile profile;
    profile.ranges[0] = {0, 3};
    profile.ToBytes(good.data());

    auto withProfile = [&](ModbusMapProfile p) {
        ModbusMapImage image = good;
        p.ToBytes(image.data());
        return bytesOf(image);
    };
    ModbusMapProfile tooMany = profile;
    tooMany.ranges[1] = {3, 98}; // 101 entries in all
    ModbusMapProfile pastEnd = profile;
    // The count of 3 is well within the limit; only the position is wrong.
    pastEnd.ranges[0] = {98, 3}; // entries 98 to 100: the last lies outside the image
    ModbusMapProfile badMode = profile;
    badMode.mode = 3;

    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"short", bytesOf(good).left(516)},
        {"long", bytesOf(good) + QByteArray(1, '\0')},
        {"count past 100", withProfile(tooMany)},
        {"slot past the image", withProfile(pastEnd)},
        {"unknown mode", withProfile(badMode)},
    };

    adapter->SetMode(0);
    adapter->AddEntry(mbkEnronCoil, 329, 1);
    const ModbusMapImage held = adapter->GetImage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        writeFile(file, c.bytes);
        EXPECT_EQ(adapter->LoadFromFile(file), mbfNotAMapFile);
        // The image held is a mode 0 map with one coil, so a file must be checked in full before
        // anything of it is taken over.
        EXPECT_EQ(adapter->GetImage(), held);
        EXPECT_EQ(adapter->GetEntryCount(), 1);
    }
    // A file that cannot be opened has its own result, apart from one with bad contents.
    EXPECT_EQ(adapter->LoadFromFile(path("missing")), mbfCannotRead);
    EXPECT_EQ(adapter->GetImage(), held);
    EXPECT_FALSE(ModbusFileResultText(mbfNotAMapFile).empty());
}

TEST_F(ModmapFixture, SaveToAnUnwritablePlaceReportsFailureAndKeepsTheRecomputedProfile)
{
    adapter->SetMode(0);
    adapter->AddEntry(mbkEnronShort, 10, 1);
    // The folder does not exist, and opening a QFile for writing does not create it.
    const std::string file = path("no-such-folder/map.640mb");
    EXPECT_EQ(adapter->SaveToFile(file), mbfCannotWrite);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    // The profile is recomputed before the file is opened, so the short's slot is filled in
    // although nothing was written.
    EXPECT_EQ(adapter->GetImageProfile().ranges[1], (ModbusSlot{0, 1}));
}

TEST_F(ModmapFixture, SetImageCountsTheSlotsButNeverMoreThanTheImageHolds)
{
    ModbusMapImage image{};
    ModbusMapProfile p;
    p.ranges = {ModbusSlot{0, 60}, ModbusSlot{60, 60}, ModbusSlot{}, ModbusSlot{}};
    p.ToBytes(image.data());
    // Unlike a file load, this accepts slots that add up to 120 and limits the count to 100.
    adapter->SetImage(image);
    EXPECT_EQ(adapter->GetEntryCount(), ModbusMaxEntries);
}
