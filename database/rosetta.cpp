/*
 * Serves the point catalogue and its lookup tables for types, units and groups. The manager holds
 * two catalogues: its own, used for name and type lookups, and one chosen from the version text an
 * analyzer reports, from which the map from point id to index is built. The factory makes both and
 * warns on an unknown version, and the manager remembers whether the last version chosen was
 * known. Tables returned by the manager belong to it and die when they are replaced or the manager
 * is released.
 */
#include "database/rosetta.h"

#include <QString>
#include <charconv>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/singleton.h"

namespace catalogue {

// In each row the first value, which FindPointGroup searches for, is the sum of the second and
// third: 0x64 is 0x60 + 4.
const POINTGROUP_INFO kPointGroups[kPointGroupCount] = {
    {0x00, 0x00, 0, "Watch Window", "General", 1, 1, 0},
    {0x01, 0x00, 1, "Watch Window", "Current Stream Stats", 1, 1, 0},
    {0x02, 0x00, 2, "Watch Window", "IO States", 1, 1, 0},
    {0x03, 0x00, 3, "Watch Window", "Analysis Alarm States", 1, 1, 0},
    {0x10, 0x10, 0, "Global", "", 0, 1, 1},
    {0x20, 0x20, 0, "Stream 1", "", 0, 1, 1},
    {0x21, 0x20, 1, "Stream 1", "Normal", 0, 1, 1},
    {0x23, 0x20, 3, "Stream 1", "Calibration", 0, 1, 1},
    {0x24, 0x20, 4, "Stream 1", "Reference 1", 0, 1, 1},
    {0x25, 0x20, 5, "Stream 1", "Zero", 0, 1, 1},
    {0x30, 0x30, 0, "Stream 2", "", 0, 1, 1},
    {0x31, 0x30, 1, "Stream 2", "Normal", 0, 1, 1},
    {0x33, 0x30, 3, "Stream 2", "Calibration", 0, 1, 1},
    {0x34, 0x30, 4, "Stream 2", "Reference 1", 0, 1, 1},
    {0x35, 0x30, 5, "Stream 2", "Zero", 0, 1, 1},
    {0x60, 0x60, 0, "IO Subsystem", "Other (PWM for now)", 0, 1, 1},
    {0x61, 0x60, 1, "IO Subsystem", "Relays", 0, 1, 1},
    {0x62, 0x60, 2, "IO Subsystem", "Solenoids", 0, 1, 1},
    {0x63, 0x60, 3, "IO Subsystem", "Discrete Inputs", 0, 1, 1},
    {0x64, 0x60, 4, "IO Subsystem", "Analog Outputs", 0, 1, 1},
    {0x70, 0x70, 0, "Persistant Factory Settings", "", 0, 1, 1},
    {0x71, 0x70, 1, "Non-Persistant Factory Settings (Direct Control)", "", 0, 1, 0},
    {0x80, 0x80, 0, "Communications Settings", "Port 1", 0, 1, 1},
    {0x81, 0x80, 1, "Communications Settings", "Port 2", 0, 1, 1},
    {0x82, 0x80, 2, "Communications Settings", "Port 3", 0, 1, 1},
    {0x83, 0x80, 3, "Communications Settings", "Port 4", 0, 1, 1},
    {0x90, 0x90, 0, "Toolbar IO", "", 0, 1, 0},
    {0xa0, 0xa0, 0, "Hidden - Do not put in Modbus Picklist", "", 1, 0, 1},
};

} // namespace catalogue

namespace {

struct TypeInfo {
    const char *name;
    int size;
};

// The trailing blank is part of the text, so a comparison with this name must include it.
constexpr const char *kNoClass = "Acceleration ";

// Value type codes 0 to 25; every other code has no value class.
constexpr TypeInfo kTypes[] = {
    {"float", 4},          {"unsigned long", 4}, {"unsigned short", 2}, {"unsigned char", 1},
    {"unsigned long", 4},  {"unsigned short", 2}, {"unsigned char", 1}, {"unsigned char", 1},
    {"boolean", 1},        {"boolean", 1},        {"boolean", 1},        {"boolean", 1},
    {"boolean", 1},        {"text", 0},           {kNoClass, 0},         {kNoClass, 0},
    {kNoClass, 0},         {kNoClass, 0},         {kNoClass, 0},         {"unsigned long", 4},
    {"unsigned long", 4},  {"unsigned short", 2}, {"unsigned long", 4},  {kNoClass, 0},
    {"unsigned char", 1},  {"unsigned char", 1},
};
// Derived from the table, so the range checks below follow when a row is added. Rows are found by
// position, so a new code goes at the end.
constexpr int kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);

struct UnitsOfId {
    uint16_t id;
    const char *units;
};

constexpr UnitsOfId kUnits[] = {
    {9, "bits"},     {307, "bits"},    {309, "bits"},    {312, "bits"},    {314, "bits"},
    {317, "bits"},   {319, "bits"},    {322, "bits"},    {324, "bits"},
    {10, "seconds"}, {25, "seconds"},  {26, "seconds"},  {138, "seconds"}, {139, "seconds"},
    {30, "days"},    {40, "days"},     {143, "days"},    {148, "days"},    {153, "days"},
    {31, "hours"},   {41, "hours"},    {144, "hours"},   {149, "hours"},   {154, "hours"},
    {306, "bps"},    {311, "bps"},     {316, "bps"},     {321, "bps"},
};

constexpr const char *kUnknownVersionWarning =
    "Unknow version of database was found!\n"
    "The data may not display correctly and Firmware should be upgraded!\n"
    "The GUI will automatically switch into Read Only mode.";

// Initialized at compile time, so it can be used from other static initializers whatever their
// order.
constinit platform::Singleton<RosettaManager> g_manager;

} // namespace

const char *RosettaTypeName(int typeCode)
{
    // Negative codes and codes from 26 up get the same name as the rows without a value class, and
    // RosettaTypeSize gives them size 0.
    return typeCode >= 0 && typeCode < kTypeCount ? kTypes[typeCode].name : kNoClass;
}

int RosettaTypeSize(int typeCode)
{
    return typeCode >= 0 && typeCode < kTypeCount ? kTypes[typeCode].size : 0;
}

const char *RosettaUnitsName(uint16_t id)
{
    for (const UnitsOfId &u : kUnits)
        if (u.id == id)
            return u.units;
    return "unknown";
}

int PointTableCount() { return catalogue::kTable17041417Count; }
int PointGroupCount() { return catalogue::kPointGroupCount; }

const POINTGROUP_INFO *FindPointGroup(uint8_t groupCode)
{
    for (const POINTGROUP_INFO &g : catalogue::kPointGroups)
        if (g.code == groupCode)
            return &g;
    return nullptr;
}

// --- RosettaTable ---

RosettaTable::RosettaTable(const RosettaRecord *records, int count, const char *version)
    : records_(records), count_(count), version_(version)
{
}

const RosettaRecord &RosettaTable::At(uint16_t index) const
{
    // The index is unsigned, so the upper bound is the only check needed. An index equal to count_
    // already throws, and an empty table throws for every index.
    if (index >= count_)
        throw std::out_of_range("catalogue index " + std::to_string(index) + " beyond the table");
    return records_[index];
}

// The accessors from here to UsageFlags read through At, so they share its range check. Type name
// and units are not looked up in the record itself: they are derived from its type code and its
// id.
const char *RosettaTable::TypeName(uint16_t index) const { return RosettaTypeName(At(index).type); }
int RosettaTable::Type(uint16_t index) const { return At(index).type; }
const char *RosettaTable::UnitsName(uint16_t index) const { return RosettaUnitsName(At(index).id); }
std::string RosettaTable::Name(uint16_t index) const { return At(index).name; }
uint16_t RosettaTable::Id(uint16_t index) const { return At(index).id; }
uint8_t RosettaTable::Group(uint16_t index) const { return At(index).group; }
uint8_t RosettaTable::Flag8(uint16_t index) const { return At(index).flag; }
uint8_t RosettaTable::IsWritable(uint16_t index) const { return At(index).writable; }
uint8_t RosettaTable::UsageFlags(uint16_t index) const { return At(index).usage; }

Rosetta17041417::Rosetta17041417()
    : RosettaTable(catalogue::kTable17041417, catalogue::kTable17041417Count, RosettaFactory::kOwnVersion)
{
}

// --- RosettaFactory ---

bool RosettaFactory::IsOwnVersion(const std::string &version)
{
    uint32_t number = 0;
    const char *end = version.data() + version.size();
    const auto [at, error] = std::from_chars(version.data(), end, number);
    // The whole text must be one decimal number. "17041417" and "386143255" pass; "17041417a"
    // stops before the end and fails, and so does "0x17041417", where parsing stops at the x.
    // Empty or overflowing text fails through the error code.
    return error == std::errc() && at == end && !version.empty() && (number == 17041417u || number == 0x17041417u);
}

std::unique_ptr<RosettaInterface> RosettaFactory::Create(const std::string &version)
{
    if (IsOwnVersion(version))
        return std::make_unique<Rosetta17041417>();
    // The dialog comes before the catalogue is returned, so callers replace their table only after
    // this call. The read-only state does not come from here; the manager records it through
    // IsOwnVersion.
    platform::Dialogs().MessageDlg(QString::fromLatin1(kUnknownVersionWarning),
                                   platform::MsgDlgType::Warning, platform::mbOK, 0);
    return std::make_unique<Rosetta17041417>();
}

// --- RosettaManager ---

RosettaManager *RosettaManager::Instance()
{
    // The lambda stands inside a member function so that it can reach the private constructor.
    return g_manager.Get([] { return new RosettaManager(); });
}

void RosettaManager::Release()
{
    // Find is used rather than Instance so that releasing does not first create a manager; without
    // one the call does nothing.
    RosettaManager *manager = g_manager.Find();
    if (!manager)
        return;
    manager->own_.reset();
    manager->analyzer_.reset();
    manager->idToIndex_.clear();
    g_manager.Destroy();
}

void RosettaManager::CreateOwnTable(const std::string &version)
{
    // The table's version is always "17041417", so this match needs exactly that text. Any other
    // text, even "386143255", makes a new table and invalidates pointers from GetTable. An early
    // return leaves tableKnown_ as it was.
    if (own_ && own_->Version() == version)
        return;
    own_ = RosettaFactory::Create(version);
    tableKnown_ = RosettaFactory::IsOwnVersion(version);
}

bool RosettaManager::IsTableKnown()
{
    // Asking does not create the manager; without one the answer is true, the same as the initial
    // value of tableKnown_.
    const RosettaManager *manager = g_manager.Find();
    return !manager || manager->tableKnown_;
}

RosettaInterface *RosettaManager::GetTable()
{
    // The point database creates the own catalogue first; a lookup made before that gets
    // the same table rather than a null catalogue.
    if (!own_)
        own_ = std::make_unique<Rosetta17041417>();
    return own_.get();
}

void RosettaManager::Rebuild(const std::string &version)
{
    // The old analyzer table goes first, so GetAnalyzerTable returns null while a version warning
    // is open. Pointers to the old table must not be kept across this call.
    analyzer_.reset();
    analyzer_ = RosettaFactory::Create(version);
    tableKnown_ = RosettaFactory::IsOwnVersion(version);
    // emplace does not overwrite, so without this clearing, indexes from the previous catalogue
    // would survive for ids found in both.
    idToIndex_.clear();
    const int count = analyzer_->Count();
    for (int i = 0; i < count; ++i)
        idToIndex_.emplace(analyzer_->Id(static_cast<uint16_t>(i)), static_cast<uint16_t>(i));
}

int RosettaManager::PointIndex(uint16_t id) const
{
    // Answered before the map is consulted, so the version point can be found even before the
    // first Rebuild, when other ids give -1.
    if (id == kVersionPointId)
        return 0;
    const auto it = idToIndex_.find(id);
    return it == idToIndex_.end() ? -1 : it->second;
}
