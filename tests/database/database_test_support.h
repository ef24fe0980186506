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
#include "tests/analyzer/requests_model.h"

namespace dbtest {

// Every request goes to the model; an analyzer error reply becomes code 3, as the link
// reports it. failAt makes the n-th request from now (1 = the next) fail with code 4.
class ModelLink : public RequestTransport {
public:
    explicit ModelLink(sim::AnalyzerModel &model) : model_(model) {}
    std::vector<sim::Bytes> requests;
    int failAt = 0;

    int Transact(const uint8_t *request, uint8_t *reply, int capacity, bool) override
    {
        if (failAt > 0 && --failAt == 0)
            throw 4;
        requests.emplace_back(request, request + request[0]);
        const sim::Answer answer = model_.Handle(requests.back());
        if (answer.error)
            throw 3;
        if (answer.block.size() < 2 || static_cast<int>(answer.block.size()) > capacity)
            throw commerr::kInvalidResponse;
        std::memcpy(reply, answer.block.data(), answer.block.size());
        return static_cast<int>(answer.block.size());
    }
    int CountOf(uint8_t type) const
    {
        int n = 0;
        for (const sim::Bytes &r : requests)
            n += r[1] == type;
        return n;
    }
    // Analyzer indexes of the single-point writes (0x04 and 0x06), in order.
    std::vector<int> WrittenIndexes() const
    {
        std::vector<int> out;
        for (const sim::Bytes &r : requests)
            if (r[1] == 0x04 || r[1] == 0x06)
                out.push_back(r[2] | (r[3] << 8));
        return out;
    }

private:
    sim::AnalyzerModel &model_;
};

class RecordingBlocks : public DatabaseBlocks {
public:
    std::vector<std::string> calls;
    bool sequencerLoaded = true, timersLoaded = true, timersChanged = false;
    bool acceptSequencer = true, acceptTimers = true, acceptModbus = true;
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
    std::array<uint8_t, 517> GetModbusImage() const override { return {}; }
    // Entry i of the source list is point 1000 + i; there are 80 entries.
    int AnalogOutputPointOfIndex(int i) const override { return i >= 0 && i < 80 ? 1000 + i : -1; }
};

// The database on the model, with recording blocks; the trace goes to the data folder.
struct Fixture {
    sim::AnalyzerModel analyzer;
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
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                lines.push_back(line.toStdString());
        return lines;
    }
};

} // namespace dbtest
