#pragma once
// The control side of the point database: the data-aware controls receive this interface
// in the register broadcast, subscribe to their point and post edited value texts. The
// controls and the database never link against each other; this header is all they share.
#include <cstdint>
#include <string>

class IDBPointObserver;

using TDbId = uint16_t;

class IDatabaseGlue {
public:
    // The point's description; "0" when the id is absent.
    virtual std::string GetDescription(TDbId id) = 0;
    // Attaches observer to the point: 0, or 1 for an absent id (nothing attached).
    virtual int Subscribe(TDbId id, IDBPointObserver *observer) = 0;
    // Detaches every occurrence of observer; nothing for an absent id.
    virtual void Unsubscribe(TDbId id, IDBPointObserver *observer) = 0;
    // Sets the point's pending value from a value text (the database's edit rules apply).
    virtual void PutText(TDbId id, const std::string &text) = 0;
    virtual bool IsPointWritable(TDbId id) = 0;
    // The point's type code; 0 when absent.
    virtual int GetPointType(TDbId id) = 0;

protected:
    ~IDatabaseGlue() = default;
};
