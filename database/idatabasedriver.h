#pragma once
// The program side of the point database: what commands and the main window drive it
// through. Transfers throw the link's or the codec's LinkError.
#include <cstdint>
#include <string>

#include "database/idatabaseglue.h"

// Status codes of the database operations.
namespace dbstatus {
constexpr int kOk = 0;
constexpr int kSubscribeUnknownId = 1;  // Subscribe: the id is not in the database
constexpr int kWriteUnknownId = 30;     // WritePoint: the id is not in the database
constexpr int kReadUnknownId = 31;      // ReadPoint: the id is not in the database
// WritePoint: the point is known but nothing was sent, because it has no usage flags, is
// not writable, was never read, or the connected analyzer has no index for it.
constexpr int kNotWritten = 32;
// WriteChanges, WriteAll: the Modbus map's mode is none the program knows, so the map was
// not sent; everything else was written.
constexpr int kModbusModeUnknown = 33;
} // namespace dbstatus

class IDatabaseDriver {
public:
    // Stores the configuration-file type text, cut or padded with blanks to 25 characters.
    virtual void SetConfigFileTypeID(const std::string &text) = 0;
    virtual void SetTag(uint16_t tag) = 0;
    // Reads one point from the analyzer and marks it loaded: kOk or kReadUnknownId.
    virtual int ReadPoint(TDbId id) = 0;
    // Writes one point when it has usage flags, is loaded and writable; traces it once it
    // was written: kOk when sent, kNotWritten when not, kWriteUnknownId for an absent id.
    virtual int WritePoint(TDbId id) = 0;
    // Any point's pending value differs from its committed value.
    virtual bool IsModified() = 0;
    virtual int GetPointCount() = 0;
    virtual int CountWatchPoints() = 0;
    // Reads every point with usage flags, then the Modbus map, the sequencer and the timers.
    virtual void ReadAll() = 0;
    // Writes the edited configuration of the current page: kOk, or kModbusModeUnknown when
    // the Modbus page's map could not be sent and only the rest was written.
    virtual int WriteChanges() = 0;
    // Reads the catalogue version, rebuilds the id map and reads everything (ReadAll).
    virtual void Synchronise() = 0;

protected:
    ~IDatabaseDriver() = default;
};
