#pragma once
// The values an analog output can transmit: one entry per catalogue record that can be an
// analog-output source, in catalogue order. The pages show them by list index; the analyzer
// stores the source point id.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ANALOGOUTPUT_INFO {
    int32_t listIndex;
    uint16_t pointId;
    std::string description;
};

class AnalogOutputCollection {
public:
    static AnalogOutputCollection *Instance();
    // Clears and deletes the collection (program exit, tests).
    static void Release();

    // Refills the list from the own catalogue.
    void Fill();
    void Clear();
    int Count() const { return static_cast<int>(entries_.size()); }
    // The entry at a list index; nullptr outside 0..Count()-1.
    const ANALOGOUTPUT_INFO *At(int listIndex) const;
    // List index of the first entry with the point id; -1 when none.
    int IndexOfPoint(int pointId) const;
    // Point id of the entry with the list index; -1 when none.
    int PointOfIndex(int listIndex) const;

private:
    AnalogOutputCollection() = default;
    std::vector<std::unique_ptr<ANALOGOUTPUT_INFO>> entries_;
};
