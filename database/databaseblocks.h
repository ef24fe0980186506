#pragma once
// What the point database asks of the configuration blocks it reads and writes with its
// points (the sequencer image, the timer table, the Modbus map) and of the analog-output
// source list that its edit rule translates through. Each operation is the block's own;
// transfers throw the link's or the codec's LinkError.
#include "database/commdbpointfacade.h"

class DatabaseBlocks {
public:
    virtual ~DatabaseBlocks() = default;

    virtual void ReadSequencer() = 0;
    // True when the analyzer took the image; false when it refused it.
    virtual bool WriteSequencer() = 0;
    virtual void CompactSequencer(int streamValue) = 0;
    virtual bool SequencerLoaded() const = 0;
    virtual SequencerImage GetSequencerImage() const = 0;

    virtual void ReadTimers() = 0;
    // True when the analyzer took the table; false when it refused it (the table then stays
    // marked changed).
    virtual bool WriteTimers() = 0;
    virtual void LimitTimersToStreams(int streamValue) = 0;
    virtual bool TimersLoaded() const = 0;
    virtual bool TimersChanged() const = 0;
    virtual TimerTable GetTimerTable() const = 0;

    // What a write can do with the Modbus map: nothing with a map never read, opened or
    // started (writing it would clear the analyzer's map); nothing with a map whose mode
    // the program does not know (0 Enron, 1 Modicon 16-bit, 2 Modicon 32-bit); otherwise
    // send it.
    enum class ModbusState { NotLoaded, UnknownMode, Writable };

    virtual void LoadModbusList() = 0;
    // True when the analyzer took the map.
    virtual bool WriteModbusList() = 0;
    virtual ModbusState GetModbusState() const = 0;
    // The map's mode as the analyzer, a file or the user gave it, known or not.
    virtual int GetModbusMode() const = 0;
    // The profile a write of the map sends: each slot names its group's first entry and its
    // number of entries.
    virtual ModbusProfileBytes GetModbusProfile() const = 0;
    // The 17-byte profile followed by the 100 entries of 5 bytes.
    virtual std::array<uint8_t, 517> GetModbusImage() const = 0;

    // The point id of an entry of the analog-output source list; -1 for no entry.
    virtual int AnalogOutputPointOfIndex(int listIndex) const = 0;
};
