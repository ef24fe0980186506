#include "database/expressscan.h"

#include <algorithm>

namespace {
bool ValidPage(int32_t page)
{
    return page >= 0 && page < ExpressScan::kPageCount;
}
} // namespace

void ExpressScan::Clear()
{
    primary_.clear();
    secondary_.clear();
    page_ = 0;
}

void ExpressScan::AddPoint(int32_t id)
{
    if (std::find(primary_.begin(), primary_.end(), id) == primary_.end())
        primary_.push_back(id);
}

void ExpressScan::AddSecondaryPoint(int32_t id)
{
    secondary_.push_back(id);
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
    return ValidPage(page_) && useSecondary_[static_cast<size_t>(page_)];
}

bool ExpressScan::Contains(int32_t id, bool fast) const
{
    const std::vector<int32_t> &list = fast && UsesSecondary() ? secondary_ : primary_;
    return std::find(list.begin(), list.end(), id) != list.end();
}

bool ExpressScan::GetWaitFlag() const
{
    return !ValidPage(page_) || wait_[static_cast<size_t>(page_)];
}
