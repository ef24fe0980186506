/*
 * Keeps the log id codes in use in one process-wide list and proposes free ones in steps of 8.
 */
#include "database/logid.h"

#include <algorithm>

#include "platform/singleton.h"

namespace {
constinit platform::Singleton<UniqueLogID> instance;
}

UniqueLogID *UniqueLogID::Instance()
{
    return instance.Get([] { return new UniqueLogID; });
}

void UniqueLogID::Release()
{
    instance.Destroy();
}

void UniqueLogID::Add(int code)
{
    if (!Contains(code))
        codes_.push_back(code);
}

bool UniqueLogID::Contains(int code) const
{
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

int UniqueLogID::FirstFree() const
{
    // Log ids are one byte; the walk stops past 255 even if every code were taken.
    int code = 9;
    // With 9, 17 and so on up to 249 taken, the result is 257, which no longer fits a byte.
    while (Contains(code) && code <= 255)
        code += 8;
    return code;
}

int UniqueLogID::NextFree(int code) const
{
    // After 17 the search starts at 25; with nothing free up to 255 it starts over from 9.
    for (int candidate = code + 8; candidate <= 255; candidate += 8)
        if (!Contains(candidate))
            return candidate;
    return FirstFree();
}
