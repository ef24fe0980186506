#pragma once
// The scan lists of the page on show: the ids of the points it displays (primary list),
// the ids its fast poll reads (secondary list), and per page number whether the poll uses
// the secondary list and whether a page read shows the wait window.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

class ExpressScan {
public:
    static constexpr int kPageCount = 17;  // page numbers 0 to 16
    static constexpr int kIdCount = 0x10000;  // point ids 0 to 0xFFFF

    // Empties both lists and makes page 0 current; the per-page flags stay.
    void Clear();
    // Appends id to the primary list unless it is there already.
    void AddPoint(int32_t id);
    // Appends id to the secondary list.
    void AddSecondaryPoint(int32_t id);
    // Stores both flags of the page and makes it current. A page number outside 0 to 16
    // becomes current with no flags of its own (no secondary list, wait).
    void SetPage(int32_t page, bool useSecondary, bool wait);

    // With fast true and the current page's use-secondary flag set: in the secondary list;
    // otherwise in the primary list.
    bool Contains(int32_t id, bool fast) const;
    int32_t GetPage() const { return page_; }
    bool GetWaitFlag() const;

    int PrimaryCount() const { return static_cast<int>(primary_.size()); }
    int32_t PrimaryAt(int i) const { return primary_.at(static_cast<size_t>(i)); }
    // The list the fast poll reads: the secondary list when the current page uses it.
    int ActiveCount() const { return static_cast<int>(Active().size()); }
    int32_t ActiveAt(int i) const { return Active().at(static_cast<size_t>(i)); }

private:
    bool UsesSecondary() const;
    const std::vector<int32_t> &Active() const { return UsesSecondary() ? secondary_ : primary_; }

    std::vector<int32_t> primary_;
    std::vector<int32_t> secondary_;
    // Which ids each list holds, for Contains: a scan asks it for every point of the database.
    std::bitset<kIdCount> inPrimary_;
    std::bitset<kIdCount> inSecondary_;
    std::array<bool, kPageCount> useSecondary_{};
    std::array<bool, kPageCount> wait_ = [] {
        std::array<bool, kPageCount> a{};
        a.fill(true);
        return a;
    }();
    int32_t page_ = 0;
};
