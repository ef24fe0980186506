#pragma once
// The Modbus map image: a 17-byte profile followed by 100 entries of 5 bytes (517 bytes,
// no header). It is the form in which the map is saved to and opened from a map file
// (extension "640mb"), exchanged with the configuration file and written to the analyzer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class DatabasePoint;

// Finds a point of the point database by id; null when there is none.
using ModbusPointLookup = std::function<DatabasePoint *(std::uint16_t id)>;

constexpr int ModbusMaxEntries = 100;
constexpr std::size_t ModbusProfileSize = 17;
constexpr std::size_t ModbusEntrySize = 5;
constexpr std::size_t ModbusImageSize = ModbusProfileSize + ModbusMaxEntries * ModbusEntrySize;

using ModbusMapImage = std::array<std::uint8_t, ModbusImageSize>;

// Kind of a register group (one byte).
enum ModbusGroupKind : std::uint8_t {
    mbkEnronCoil = 0,
    mbkEnronShort = 1,
    mbkEnronLong = 2,
    mbkEnronFloat = 3,
    mbkEnronArchive = 4,
    mbkM16OutputStatus = 5,
    mbkM16InputStatus = 6,
    mbkM16InputRegister = 7,
    mbkM16HoldingRegister = 8,
    mbkM32OutputStatus = 9,
    mbkM32InputStatus = 10,
    mbkM32InputShort = 11,
    mbkM32InputLong = 12,
    mbkM32InputFloat = 13,
    mbkM32HoldingShort = 14,
    mbkM32HoldingLong = 15,
    mbkM32HoldingFloat = 16,
};
constexpr int ModbusKindCount = 17;
constexpr int ModbusNoKind = -1;
constexpr int ModbusNoSlot = -1;

// Profile slot that describes the entries of a kind; ModbusNoSlot for the archive kind
// and for codes outside 0 to 16.
int ModbusSlotOfKind(int kind);
// True for the input kinds, whose registers a master can never write.
bool ModbusKindIsInput(int kind);

// One map entry; field names as the configuration file uses them.
struct ModbusMapEntry {
    std::uint8_t LSMS = 0;   // 1 for values that take two registers
    std::uint8_t FORMAT = 0; // value format code of the kind
    std::uint8_t ACCESS = 0; // 1 when the master may write the register
    std::uint16_t UNIQUEID = 0;

    static ModbusMapEntry FromBytes(const std::uint8_t *bytes);
    void ToBytes(std::uint8_t *bytes) const;
    bool operator==(const ModbusMapEntry &) const = default;
};

struct ModbusSlot {
    std::uint16_t start = 0; // number of the slot's first entry
    std::uint16_t count = 0; // number of entries of the slot
    bool operator==(const ModbusSlot &) const = default;
};

// The map profile: the mode (0 Enron, 1 Modicon 16-bit, 2 Modicon 32-bit) and four slots.
struct ModbusMapProfile {
    std::uint8_t mode = 0;
    std::array<ModbusSlot, 4> ranges{};

    static ModbusMapProfile FromBytes(const std::uint8_t *bytes);
    void ToBytes(std::uint8_t *bytes) const;
    std::array<std::uint8_t, ModbusProfileSize> Bytes() const;
    // Sum of the four slot counts.
    int TotalCount() const;
    // True when the mode is known and every slot lies inside the 100 entries of the image.
    bool FitsImage() const;
    bool operator==(const ModbusMapProfile &) const = default;
};

// Result codes of the map file operations.
enum ModbusFileResult {
    mbfOk = 0,
    mbfCannotWrite = 1,
    mbfCannotRead = 3,
    mbfNotAMapFile = 4, // wrong size, unknown mode or slots beyond the 100 entries
};
// The message the user is shown for a map file result.
std::string ModbusFileResultText(int result);

// The process-wide flat copy of the map.
class ModmapAdapter {
public:
    static ModmapAdapter *Instance();
    static void DestroyInstance();

    void Clear();
    // Appends an entry encoded for the kind; false (nothing changed) when the image is full
    // or the kind is unknown.
    bool AddEntry(int kind, std::uint16_t pointId, std::uint8_t writable);

    int GetMode() const { return image_[0]; }
    void SetMode(int mode) { image_[0] = static_cast<std::uint8_t>(mode); }
    int GetEntryCount() const { return count_; }

    // How EntryPoint finds points (set by the Modbus list of the point database).
    void SetLookup(ModbusPointLookup lookup) { lookup_ = std::move(lookup); }
    // The point of entry i; null outside 0..count-1, for an id the database does not hold
    // or while no lookup is set.
    DatabasePoint *EntryPoint(int i) const;
    // True when entry i's ACCESS byte is 1.
    bool EntryFlag(int i) const;
    // Entry i (a zero entry outside the image).
    ModbusMapEntry GetEntry(int i) const;
    // Kind of entry i decoded by the image's mode; ModbusNoKind when no kind matches.
    int KindOfEntry(int i) const;
    int RegisterClassOfEntry(int i) const { return ModbusSlotOfKind(KindOfEntry(i)); }

    // Fills the profile slots from the first count entries (see the group order per mode).
    void RecomputeProfile();
    ModbusMapProfile GetImageProfile() const { return ModbusMapProfile::FromBytes(image_.data()); }

    // Writes the image (profile recomputed first) to the file through a temporary file.
    int SaveToFile(const std::string &fileName);
    // Why the last SaveToFile failed, naming the file; empty when it did not.
    const std::string &WriteError() const { return writeError_; }
    // Reads a map file. The file must be exactly one image whose mode is known and whose
    // slots lie inside the image; otherwise the held image is left untouched.
    int LoadFromFile(const std::string &fileName);

    // Takes a whole image; count becomes the sum of the slot counts, at most 100.
    void SetImage(const ModbusMapImage &image);
    const ModbusMapImage &GetImage() const { return image_; }

private:
    ModmapAdapter() = default;
    std::string writeError_;
    static int CountOf(const ModbusMapImage &image);

    ModbusMapImage image_{};
    int count_ = 0;
    ModbusPointLookup lookup_;
};
