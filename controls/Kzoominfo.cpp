/*
 * Keeps level_ on the zoom shown; after a step back, the next AddZoom overwrites the entry above
 * it.
 */
#include "controls/Kzoominfo.h"

void TKZoomInfo::AddZoom(float a, float b, float c, float d)
{
    if (level_ >= kMaxZooms - 1)
        return;
    ++level_;
    entries_[static_cast<size_t>(level_)] = {a, b, c, d};
}

TZoomEntry TKZoomInfo::GetPreviousZoom()
{
    level_ = level_ <= 0 ? 0 : static_cast<int16_t>(level_ - 1);
    return entries_[static_cast<size_t>(level_)];
}
