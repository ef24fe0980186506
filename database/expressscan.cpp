/*
 * Keeps each scan list twice: a vector holds the order, and a bitset answers membership for valid
 * ids without a search. SetPage picks the page whose flags then decide which list Contains
 * consults.
 */
#include "database/expressscan.h"

#include <algorithm>

namespace {
bool ValidPage(int32_t page)
{
    return page >= 0 && page < ExpressScan::kPageCount;
}

bool ValidId(int32_t id)
{
    return id >= 0 && id < ExpressScan::kIdCount;
}
} // namespace

void ExpressScan::Clear()
{
    primary_.clear();
    secondary_.clear();
    inPrimary_.reset();
    inSecondary_.reset();
    page_ = 0;
}

void ExpressScan::AddPoint(int32_t id)
{
    // An id outside 0 to 0xFFFF, such as -1, has no bit and testing it would throw, so the vector
    // is searched instead.
    if (ValidId(id)) {
        if (inPrimary_.test(static_cast<size_t>(id)))
            return;
        inPrimary_.set(static_cast<size_t>(id));
    } else if (std::find(primary_.begin(), primary_.end(), id) != primary_.end()) {
        return;
    }
    primary_.push_back(id);
}

void ExpressScan::AddSecondaryPoint(int32_t id)
{
    // Duplicates stay here, unlike in the primary list: adding 5 twice gives two entries and one
    // bit.
    secondary_.push_back(id);
    if (ValidId(id))
        inSecondary_.set(static_cast<size_t>(id));
}

void ExpressScan::SetPage(int32_t page, bool useSecondary, bool wait)
{
    if (ValidPage(page)) {
        useSecondary_[static_cast<size_t>(page)] = useSecondary;
        wait_[static_cast<size_t>(page)] = wait;
    }
    page_ = page;
}

bool ExpressScan::UsesSecondary() const
{
    // The range check must come first, since page 17 would index past the array.
    return ValidPage(page_) && useSecondary_[static_cast<size_t>(page_)];
}

bool ExpressScan::Contains(int32_t id, bool fast) const
{
    const bool secondary = fast && UsesSecondary();
    if (!ValidId(id)) {
        const std::vector<int32_t> &list = secondary ? secondary_ : primary_;
        return std::find(list.begin(), list.end(), id) != list.end();
    }
    return (secondary ? inSecondary_ : inPrimary_).test(static_cast<size_t>(id));
}

bool ExpressScan::GetWaitFlag() const
{
    return !ValidPage(page_) || wait_[static_cast<size_t>(page_)];
}
