/*
 * Holds the Modbus map, the sequencer and the timer table by value and answers the block interface
 * by passing calls on to them. The point database works through the base class, so its reads,
 * limits and writes reach these objects by virtual calls. Code that needs an object itself goes
 * through the non-virtual accessors, which takes a cast down to this class.
 */
#pragma once
// The configuration blocks of the point database as the program has them: the sequencer
// image, the timer table and the Modbus map, with the analog-output source list the edit
// rule translates through.
#include "database/databaseblocks.h"
#include "database/modbuslist.h"
#include "database/sequencer.h"
#include "database/timerx.h"

class ConfigBlocks final : public DatabaseBlocks {
public:
    ConfigBlocks();

    void ReadSequencer() override { sequencer_.ReadFromUnit(); }
    bool WriteSequencer() override { return sequencer_.WriteToUnit(); }
    void CompactSequencer(int streamValue) override { sequencer_.Compact(streamValue); }
    bool SequencerLoaded() const override { return sequencer_.IsLoaded(); }
    SequencerImage GetSequencerImage() const override { return sequencer_.GetImage(); }

    void ReadTimers() override { timers_.ReadFromUnit(); }
    bool WriteTimers() override { return timers_.WriteToUnit(); }
    void LimitTimersToStreams(int streamValue) override { timers_.LimitToStreams(streamValue); }
    bool TimersLoaded() const override { return timers_.IsLoaded(); }
    bool TimersChanged() const override { return timers_.IsDirty(); }
    // The table is returned by value, so what a caller holds does not follow later edits.
    TimerTable GetTimerTable() const override { return timers_.GetImage(); }

    void LoadModbusList() override { modbus_.LoadFromUnit(); }
    bool WriteModbusList() override { return modbus_.WriteToUnit(); }
    ModbusState GetModbusState() const override;
    int GetModbusMode() const override { return modbus_.ModeByte(); }
    ModbusProfileBytes GetModbusProfile() const override { return modbus_.GetProfile().Bytes(); }
    std::array<uint8_t, 517> GetModbusImage() const override { return modbus_.GetImage(); }

    int AnalogOutputPointOfIndex(int listIndex) const override;

    // The references lead into this object: they end with it, for instance when the database puts
    // other blocks in place.
    Sequencer &GetSequencer() { return sequencer_; }
    TimerXManager &GetTimerXManager() { return timers_; }
    ModbusList &GetModbusList() { return modbus_; }

private:
    ModbusList modbus_;
    Sequencer sequencer_;
    TimerXManager timers_;
};
