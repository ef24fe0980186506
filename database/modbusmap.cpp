/*
 * Keeps a Modbus map as one flat byte image and converts between that image, point kinds and map
 * files. A caller clears the image, sets the mode and appends entries; a table turns a kind into
 * entry bytes, and the mode together with those bytes turns an entry back into a kind. The entry
 * count lives beside the image, so the profile slots lag behind appended entries until they are
 * recomputed, which saving does first. Taking in an image or a file goes the other way and derives
 * the count from the slots.
 */
#include "database/modbusmap.h"

#include <QFile>
#include <QString>

#include "platform/savefile.h"
#include "platform/singleton.h"

namespace {

struct KindCode {
    std::uint8_t format;
    int access; // -1: the register's writable byte
    std::uint8_t lsms;
    int slot;
    bool input;
};

// Archive entries carry a format code that no value kind uses, so they decode to no kind
// and count in no profile slot (the archive table has no slot of its own).
constexpr std::uint8_t ArchiveFormat = 0xFF;

// The row index is the ModbusGroupKind value, so rows must stay in enum order. Kind 12, for
// example, is stored as LSMS 1, FORMAT 1, ACCESS 0 and counted in slot 2. KindOfEntry holds the
// reverse mapping and must change along with this table.
constexpr KindCode kindCodes[ModbusKindCount] = {
    {8, -1, 0, 0, false},             // 0 Enron coil
    {5, -1, 0, 1, false},             // 1 Enron 16-bit
    {4, -1, 0, 2, false},             // 2 Enron 32-bit integer
    {0, -1, 0, 3, false},             // 3 Enron float
    {ArchiveFormat, -1, 0, ModbusNoSlot, false}, // 4 Enron archive
    {8, 1, 0, 1, false},              // 5 Modicon 16-bit output status
    {8, 0, 0, 0, true},               // 6 input status
    {5, 0, 0, 2, true},               // 7 input register
    {5, 1, 0, 3, false},              // 8 holding register
    {8, 1, 0, 1, false},              // 9 Modicon 32-bit output status
    {8, 0, 0, 0, true},               // 10 input status
    {2, 0, 0, 2, true},               // 11 16-bit input register
    {1, 0, 1, 2, true},               // 12 32-bit integer input register
    {0, 0, 1, 2, true},               // 13 float input register
    {2, 1, 0, 3, false},              // 14 16-bit holding register
    {1, 1, 1, 3, false},              // 15 32-bit integer holding register
    {0, 1, 1, 3, false},              // 16 float holding register
};

bool validKind(int kind) { return kind >= 0 && kind < ModbusKindCount; }

// Low byte first, whatever the host's byte order: the bytes 0x2C 0x01 give 0x012C, which is 300.
std::uint16_t le16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void putLe16(std::uint8_t *p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

constinit platform::Singleton<ModmapAdapter> instance;

} // namespace

int ModbusSlotOfKind(int kind)
{
    return validKind(kind) ? kindCodes[kind].slot : ModbusNoSlot;
}

bool ModbusKindIsInput(int kind)
{
    return validKind(kind) && kindCodes[kind].input;
}

ModbusMapEntry ModbusMapEntry::FromBytes(const std::uint8_t *bytes)
{
    return {bytes[0], bytes[1], bytes[2], le16(bytes + 3)};
}

void ModbusMapEntry::ToBytes(std::uint8_t *bytes) const
{
    bytes[0] = LSMS;
    bytes[1] = FORMAT;
    bytes[2] = ACCESS;
    putLe16(bytes + 3, UNIQUEID);
}

ModbusMapProfile ModbusMapProfile::FromBytes(const std::uint8_t *bytes)
{
    ModbusMapProfile p;
    p.mode = bytes[0];
    // Slot k takes four bytes from offset 1 + 4k. Slot 3 has its start at 13 and its count at 15,
    // so the last byte used is 16 and the 17-byte profile is full.
    for (std::size_t k = 0; k < 4; ++k)
        p.ranges[k] = {le16(bytes + 1 + 4 * k), le16(bytes + 3 + 4 * k)};
    return p;
}

void ModbusMapProfile::ToBytes(std::uint8_t *bytes) const
{
    bytes[0] = mode;
    for (std::size_t k = 0; k < 4; ++k) {
        putLe16(bytes + 1 + 4 * k, ranges[k].start);
        putLe16(bytes + 3 + 4 * k, ranges[k].count);
    }
}

std::array<std::uint8_t, ModbusProfileSize> ModbusMapProfile::Bytes() const
{
    std::array<std::uint8_t, ModbusProfileSize> bytes{};
    ToBytes(bytes.data());
    return bytes;
}

int ModbusMapProfile::TotalCount() const
{
    // Four 16-bit counts can add up to 262140, so the sum needs an int; in 16 bits 65535 + 1 would
    // wrap to 0 and pass the size limit.
    int total = 0;
    for (const ModbusSlot &s : ranges)
        total += s.count;
    return total;
}

bool ModbusMapProfile::FitsImage() const
{
    if (mode > 2 || TotalCount() > ModbusMaxEntries)
        return false;
    // The start of an empty slot is ignored. The sum is computed as int and cannot wrap: start 60
    // with count 40 ends at 100 and fits, start 61 with count 40 does not.
    for (const ModbusSlot &s : ranges)
        if (s.count != 0 && s.start + s.count > ModbusMaxEntries)
            return false;
    return true;
}

std::string ModbusFileResultText(int result)
{
    switch (result) {
    case mbfOk:
        return {};
    case mbfCannotWrite:
        return "The Modbus list file could not be written.";
    case mbfCannotRead:
        return "The Modbus list file could not be opened or read.";
    case mbfNotAMapFile:
        // The sizes are written out in the text, so it must be edited by hand if ModbusImageSize
        // or ModbusMaxEntries changes.
        return "The file is not a valid Modbus list: it must hold exactly 517 bytes, a map mode "
               "of 0, 1 or 2 and at most 100 entries.";
    default:
        return "unknown error";
    }
}

ModmapAdapter *ModmapAdapter::Instance()
{
    return instance.Get([] { return new ModmapAdapter; });
}

void ModmapAdapter::DestroyInstance()
{
    instance.Destroy();
}

void ModmapAdapter::Clear()
{
    // This also resets the mode byte to 0, so SetMode has to come after Clear. The lookup stays
    // set.
    image_.fill(0);
    count_ = 0;
}

bool ModmapAdapter::AddEntry(int kind, std::uint16_t pointId, std::uint8_t writable)
{
    // The mode is not compared with the kind; the caller must set the mode the kind belongs to, or
    // KindOfEntry will decode the entry differently.
    if (!validKind(kind) || count_ >= ModbusMaxEntries)
        return false;
    const KindCode &code = kindCodes[kind];
    ModbusMapEntry entry;
    entry.LSMS = code.lsms;
    entry.FORMAT = code.format;
    // Enron kinds take the caller's byte as it is; for Modicon kinds the kind itself fixes the
    // access and the argument is ignored.
    entry.ACCESS = code.access < 0 ? writable : static_cast<std::uint8_t>(code.access);
    entry.UNIQUEID = pointId;
    // Entries follow the profile without gaps: with three entries held, the next goes to offset 17
    // + 5 * 3 = 32.
    entry.ToBytes(image_.data() + ModbusProfileSize + ModbusEntrySize * static_cast<std::size_t>(count_));
    ++count_;
    return true;
}

DatabasePoint *ModmapAdapter::EntryPoint(int i) const
{
    if (i < 0 || i >= count_ || !lookup_)
        return nullptr;
    return lookup_(GetEntry(i).UNIQUEID);
}

bool ModmapAdapter::EntryFlag(int i) const
{
    // Any access byte but 0 grants the master write access, as it makes a Modicon entry a
    // holding register or output status (KindOfEntry): the two readings never disagree, so
    // a map saved again keeps every register's access.
    return GetEntry(i).ACCESS != 0;
}

ModbusMapEntry ModmapAdapter::GetEntry(int i) const
{
    // The limit is the image size, not count_, so unused entries can be read too. A zero entry
    // still decodes to a float kind in modes 0 and 2, so callers of KindOfEntry should keep i
    // below the entry count.
    if (i < 0 || i >= ModbusMaxEntries)
        return {};
    return ModbusMapEntry::FromBytes(image_.data() + ModbusProfileSize + ModbusEntrySize * static_cast<std::size_t>(i));
}

int ModmapAdapter::KindOfEntry(int i) const
{
    const ModbusMapEntry e = GetEntry(i);
    const bool access = e.ACCESS != 0;
    // The same format code means different kinds per mode: FORMAT 5 with ACCESS 1 is kind 1 in
    // mode 0, kind 8 in mode 1 and no kind in mode 2.
    switch (GetMode()) {
    case 0:
        switch (e.FORMAT) {
        case 8: return mbkEnronCoil;
        case 5: return mbkEnronShort;
        case 4: return mbkEnronLong;
        case 0: return mbkEnronFloat;
        default: return ModbusNoKind;
        }
    case 1:
        switch (e.FORMAT) {
        case 5: return access ? mbkM16HoldingRegister : mbkM16InputRegister;
        case 8: return access ? mbkM16OutputStatus : mbkM16InputStatus;
        default: return ModbusNoKind;
        }
    case 2:
        switch (e.FORMAT) {
        case 0: return access ? mbkM32HoldingFloat : mbkM32InputFloat;
        case 1: return access ? mbkM32HoldingLong : mbkM32InputLong;
        case 2: return access ? mbkM32HoldingShort : mbkM32InputShort;
        case 8: return access ? mbkM32OutputStatus : mbkM32InputStatus;
        default: return ModbusNoKind;
        }
    default:
        return ModbusNoKind;
    }
}

void ModmapAdapter::RecomputeProfile()
{
    // Counting starts from a fresh profile, so old slot values do not add up. Entries are not
    // moved, so the starts are right only when entries were appended in group order.
    ModbusMapProfile profile;
    profile.mode = image_[0];
    for (int i = 0; i < count_; ++i) {
        const int slot = RegisterClassOfEntry(i);
        if (slot != ModbusNoSlot)
            ++profile.ranges[static_cast<std::size_t>(slot)].count;
    }
    // Slots start where the groups before them in group order end.
    static constexpr int enronOrder[] = {0, 1, 2, 3};
    // Output status (slot 1) comes before input status (slot 0). With counts of 2 output status, 3
    // input status, 4 input and 1 holding register, the starts are 0, 2, 5 and 9.
    static constexpr int modiconOrder[] = {1, 0, 2, 3};
    const int *order = profile.mode == 0 ? enronOrder : modiconOrder;
    std::uint16_t start = 0;
    for (int k = 0; k < 4; ++k) {
        ModbusSlot &slot = profile.ranges[static_cast<std::size_t>(order[k])];
        slot.start = start;
        start = static_cast<std::uint16_t>(start + slot.count);
    }
    profile.ToBytes(image_.data());
}

int ModmapAdapter::SaveToFile(const std::string &fileName)
{
    // Must precede the copy into bytes, because LoadFromFile takes the entry count from the slots.
    // The held profile changes even if the write then fails.
    RecomputeProfile();
    QString message;
    const QByteArray bytes(reinterpret_cast<const char *>(image_.data()), static_cast<qsizetype>(image_.size()));
    const bool saved = platform::SaveWhole(QString::fromStdString(fileName), bytes, &message);
    writeError_ = message.toStdString();
    return saved ? mbfOk : mbfCannotWrite;
}

int ModmapAdapter::LoadFromFile(const std::string &fileName)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return mbfCannotRead;
    // One byte more than an image tells a longer file from an exact one.
    const QByteArray bytes = file.read(static_cast<qint64>(ModbusImageSize) + 1);
    // Tested before the size, so that a failed read is reported as such and not as a wrong file
    // format.
    if (file.error() != QFileDevice::NoError)
        return mbfCannotRead;
    if (bytes.size() != static_cast<qsizetype>(ModbusImageSize))
        return mbfNotAMapFile;
    // The checks run on a local copy; image_ and count_ change together only after they pass.
    ModbusMapImage image{};
    std::copy(bytes.begin(), bytes.end(), image.begin());
    if (!ModbusMapProfile::FromBytes(image.data()).FitsImage())
        return mbfNotAMapFile;
    image_ = image;
    count_ = CountOf(image_);
    return mbfOk;
}

void ModmapAdapter::SetImage(const ModbusMapImage &image)
{
    image_ = image;
    count_ = CountOf(image_);
}

int ModmapAdapter::CountOf(const ModbusMapImage &image)
{
    // The cap keeps count_ within the image, which the offset computed in AddEntry and the loop in
    // RecomputeProfile rely on.
    return std::min(ModbusMapProfile::FromBytes(image.data()).TotalCount(), ModbusMaxEntries);
}
