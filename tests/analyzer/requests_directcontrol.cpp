// The simulated analyzer's direct control of its outputs (point 332).
#include <algorithm>

#include "requests_model.h"

namespace sim {

namespace {

constexpr uint16_t kDirectControl = 332;
constexpr uint16_t kConfirmation = 333;
constexpr uint16_t kOutputs = 380;  // relays in bits 0 to 5, solenoids in bits 8 to 15
constexpr uint16_t kRelays[6] = {334, 335, 336, 337, 338, 339};
constexpr uint16_t kSolenoids[8] = {1051, 1052, 1053, 1054, 1055, 1056, 1057, 1058};
constexpr uint16_t kResetLatches = 329;
// Raw and factory bypass of analog outputs 1 to 6.
constexpr uint16_t kBypasses[12] = {342, 447, 344, 449, 1059, 1061, 1063, 1065, 1067, 1069, 1071, 1073};

// The bit of point 380 that shows a relay's or solenoid's control point; -1 for others.
int OutputBit(uint16_t id)
{
    for (int k = 0; k < 6; ++k)
        if (kRelays[k] == id)
            return k;
    for (int k = 0; k < 8; ++k)
        if (kSolenoids[k] == id)
            return k + 8;
    return -1;
}

} // namespace

int AnalyzerModel::IndexOf(uint16_t id) const
{
    const auto it = index_.find(id);
    return it == index_.end() ? -1 : it->second;
}

uint32_t AnalyzerModel::ValueOf(uint16_t id) const
{
    const int index = IndexOf(id);
    return index < 0 ? 0 : points_[static_cast<size_t>(index)].value;
}

void AnalyzerModel::DirectControl(uint16_t index)
{
    const uint16_t id = ids_.at(index);
    auto set = [this](uint16_t point, uint32_t value) {
        if (const int at = IndexOf(point); at >= 0)
            SetValue(static_cast<uint16_t>(at), value);
    };
    if (id == kResetLatches) {
        // "Reset All Latches" releases every latched relay and solenoid.
        if (ValueOf(kResetLatches) != 0)
            for (uint16_t point : kLatches)
                set(point, 0);
        return;
    }
    const bool direct = ValueOf(kDirectControl) != 0;
    if (id == kDirectControl) {
        set(kConfirmation, direct ? 1 : 0);
        if (direct)
            return;
        for (uint16_t point : kRelays)
            set(point, 0);
        for (uint16_t point : kSolenoids)
            set(point, 0);
        for (uint16_t point : kBypasses)
            set(point, 0);
        set(kOutputs, 0);
        return;
    }
    const int bit = OutputBit(id);
    if (bit < 0)
        return;
    // Outside direct control the analyzer keeps its own outputs.
    if (!direct) {
        set(id, 0);
        return;
    }
    const uint32_t mask = 1u << bit;
    const uint32_t outputs = ValueOf(kOutputs);
    set(kOutputs, ValueOf(id) ? outputs | mask : outputs & ~mask);
}

} // namespace sim
