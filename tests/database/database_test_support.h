/*
 * The fixture runs the database against an in-process analyzer model, so a test can use points and
 * then inspect the model, the recorded block calls or the trace file. Set-up order matters:
 * dialogs and codec are installed before the database instance is asked for, and the blocks are
 * handed to that instance last. The fixture keeps raw pointers to the dialogs and blocks it has
 * given away, so these are usable only while their new owners hold them. Teardown starts with the
 * database and then removes the codec and the dialogs.
 */
#pragma once
// A point database over the real request codec, whose requests go straight into the
// simulated analyzer's model, and configuration blocks that record what the database asks
// of them.
#include <QDir>
#include <QFile>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/communications.h"
#include "database/database.h"
#include "database/writelogrecords.h"
#include "platform/dialogs.h"
#include "model_link.h"

namespace dbtest {

using ModelLink = simlink::ModelLink;

class RecordingBlocks : public DatabaseBlocks {
public:
    // Calls in the order made, with the argument after a space, as in "CompactSequencer 3". The
    // const getters leave no entry.
    std::vector<std::string> calls;
    bool sequencerLoaded = true, timersLoaded = true, timersChanged = false;
    // Answers of the write calls. A refused write is still logged, because the entry is made
    // before the answer.
    bool acceptSequencer = true, acceptTimers = true, acceptModbus = true;
    ModbusState modbusState = ModbusState::Writable;
    TimerTable timers{};

    void ReadSequencer() override { calls.push_back("ReadSequencer"); }
    bool WriteSequencer() override { calls.push_back("WriteSequencer"); return acceptSequencer; }
    void CompactSequencer(int v) override { calls.push_back("CompactSequencer " + std::to_string(v)); }
    bool SequencerLoaded() const override { return sequencerLoaded; }
    SequencerImage GetSequencerImage() const override { return {}; }
    void ReadTimers() override { calls.push_back("ReadTimers"); }
    bool WriteTimers() override
    {
        calls.push_back("WriteTimers");
        // A refused write leaves the flag set, so TimersChanged() goes on reporting the pending
        // change.
        if (acceptTimers)
            timersChanged = false;
        return acceptTimers;
    }
    void LimitTimersToStreams(int v) override
    {
        calls.push_back("LimitTimersToStreams " + std::to_string(v));
        timersChanged = true;
    }
    bool TimersLoaded() const override { return timersLoaded; }
    bool TimersChanged() const override { return timersChanged; }
    TimerTable GetTimerTable() const override { return timers; }
    void LoadModbusList() override { calls.push_back("LoadModbusList"); }
    bool WriteModbusList() override { calls.push_back("WriteModbusList"); return acceptModbus; }
    ModbusState GetModbusState() const override { return modbusState; }
    int GetModbusMode() const override { return 0; }
    ModbusProfileBytes GetModbusProfile() const override { return {}; }
    std::array<uint8_t, 517> GetModbusImage() const override { return {}; }
    // Entry i of the source list is point 1000 + i; there are 80 entries.
    int AnalogOutputPointOfIndex(int i) const override { return i >= 0 && i < 80 ? 1000 + i : -1; }
};

// The database on the model, with recording blocks; the trace goes to the data folder.
struct Fixture {
    sim::AnalyzerModel analyzer;
    // Built from analyzer, so it must stay declared after it.
    ModelLink link{analyzer};
    RecordingBlocks *blocks = nullptr;
    DataBase *db = nullptr;
    platform::ScriptedDialogService *dialogs = nullptr;

    Fixture()
    {
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(&link));
        db = DataBase::Instance();
        auto recording = std::make_unique<RecordingBlocks>();
        blocks = recording.get();
        db->SetBlocks(std::move(recording));
    }
    ~Fixture()
    {
        // The database goes while codec and link still exist; the link and analyzer members
        // outlive this body.
        DataBase::Shutdown();
        CommDBPointFacade::Release();
        platform::SetDialogs(nullptr);
    }
    uint16_t IndexOf(TDbId id) { return db->FindPoint(id)->GetIndex(); }
    static std::vector<std::string> TraceLines()
    {
        QFile file(ChangeTrace::DefaultPath());
        std::vector<std::string> lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        // The newline that ends the last line yields an empty piece, which is dropped.
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                lines.push_back(line.toStdString());
        return lines;
    }
};

} // namespace dbtest
