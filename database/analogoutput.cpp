/*
 * Lists the catalogue records flagged as analog sources and translates between list index and
 * point id. Fill must run before the lookups, which otherwise find nothing. It walks the catalogue
 * in order, so the list keeps that order without gaps.
 */
#include "database/analogoutput.h"

#include "database/rosetta.h"
#include "platform/singleton.h"

namespace {
constinit platform::Singleton<AnalogOutputCollection> instance;
}

AnalogOutputCollection *AnalogOutputCollection::Instance()
{
    return instance.Get([] { return new AnalogOutputCollection; });
}

void AnalogOutputCollection::Release()
{
    instance.Destroy();
}

void AnalogOutputCollection::Fill()
{
    // Deletes the old entries, so a pointer obtained from At does not survive a refill.
    Clear();
    const RosettaInterface *table = RosettaManager::Instance()->GetTable();
    for (int i = 0; i < table->Count(); ++i) {
        const auto index = static_cast<uint16_t>(i);
        if (table->UsageFlags(index) & usageAnalogSource) {
            auto entry = std::make_unique<ANALOGOUTPUT_INFO>();
            // Count() is read before the entry is added, so it equals the entry's coming position:
            // if only records 2 and 5 qualify, they get 0 and 1.
            entry->listIndex = Count();
            entry->pointId = table->Id(index);
            entry->description = table->Name(index);
            entries_.push_back(std::move(entry));
        }
    }
}

void AnalogOutputCollection::Clear()
{
    entries_.clear();
}

const ANALOGOUTPUT_INFO *AnalogOutputCollection::At(int listIndex) const
{
    if (listIndex < 0 || listIndex >= Count())
        return nullptr;
    return entries_[static_cast<std::size_t>(listIndex)].get();
}

int AnalogOutputCollection::IndexOfPoint(int pointId) const
{
    for (const auto &entry : entries_)
        if (entry->pointId == pointId)
            return entry->listIndex;
    return -1;
}

int AnalogOutputCollection::PointOfIndex(int listIndex) const
{
    const ANALOGOUTPUT_INFO *entry = At(listIndex);
    return entry ? entry->pointId : -1;
}
