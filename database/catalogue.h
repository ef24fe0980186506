#pragma once
// The point catalogue as constant data: the record and point-group layouts and the tables
// the program compiles in.
#include <cstdint>

// One catalogue record, in the field order the analyzer's catalogue uses.
struct RosettaRecord {
    uint16_t id;        // point id
    const char *name;   // display name
    int8_t type;        // value type code
    uint8_t group;      // group code
    uint8_t flag;       // 0 or 2; carried, never interpreted
    uint8_t writable;   // 1 = the analyzer accepts writes
    uint8_t usage;      // usage flags (RosettaUsage)
};

// One row of the point-group table.
struct POINTGROUP_INFO {
    uint8_t code;
    uint8_t major;      // group code of the group's head row
    uint8_t sub;
    const char *groupName;
    const char *subgroupName;
    uint8_t watch;
    uint8_t modbusPick;
    uint8_t persistent;
};

// Bits of a record's usage byte.
enum RosettaUsage : uint8_t {
    usageLoggable = 0x01,        // offered by the log-configuration point tree
    usageModbus = 0x02,          // can be mapped to a Modbus register
    usagePersistent = 0x04,      // persistent configuration, written by the full write
    usageAnalogSource = 0x08,    // can be the source of an analog output
    usageDirectControl = 0x10,   // direct-control and service point
};

namespace catalogue {

constexpr int kTable17041417Count = 1359;
// The own catalogue, version "17041417", in catalogue order.
extern const RosettaRecord kTable17041417[kTable17041417Count];

constexpr int kPointGroupCount = 28;
extern const POINTGROUP_INFO kPointGroups[kPointGroupCount];

} // namespace catalogue
