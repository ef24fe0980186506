/*
 * Keeps the point objects in catalogue order and moves their values between the program and the
 * analyzer. Reads pack point indexes into batches, and the reply is unpacked in the same order and
 * shown to the observers. Edits are translated and held as pending text in the point; a later
 * write sends the modified points, along with the configuration blocks that the current page calls
 * for. What went out is collected first and then appended to the change trace. Synchronise fits
 * the catalogue to the analyzer's version before it reads everything.
 */
#include "database/database.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <utility>

#include "database/catalogue.h"
#include "database/communications.h"
#include "database/configblocks.h"
#include "database/rosetta.h"
#include "database/valuetext.h"
#include "platform/convert.h"
#include "platform/exceptiontext.h"
#include "platform/singleton.h"

namespace {

// Constant initialisation puts the holder in place before any dynamic initialiser runs, so
// start-up order cannot matter to it.
constinit platform::Singleton<DataBase> g_database;

// A point with none of these five bits is not written, though ReadAll reads it if another bit is
// set: usage 0x20 is read but not sent.
constexpr uint8_t kUsageAny = 0x1F;
constexpr uint8_t kUsagePersistent = 0x04;

// These values are compared with the scan list's current page to decide which blocks travel with
// the points.
enum ScanPageNumber { kStreamsPage = 3, kModbusPage = 7, kFactoryPage = 8, kSequencerPage = 12, kTimersPage = 16 };

// "Analog Output 1: Function" and "Analog Output 2: Function" of every stream and run
// kind, and "Analog Output 1: Parameter" to "Analog Output 6: Parameter".
constexpr TDbId kAnalogOutputSourceIds[] = {
    50,   54,   163,  167,  673,  678,  823,  828,  616,  621,  641,  646,  701,  706,
    851,  856,  73,   77,   186,  190,  728,  733,  878,  883,  96,   100,  209,  213,
    758,  763,  908,  913,  119,  123,  232,  236,  788,  793,  938,  943,  1275, 1278,
    1301, 1304, 1327, 1330, 1353, 1356, 1247, 1250, 1253, 1256, 1259, 1262};

// The points a write operation has sent, traced once the writes are over (also when a
// later write failed): a separator, one line per point, and the timer block when the
// timer table was written. With record set, the ids join the written-ids list.
class WrittenTrace {
public:
    // The trace is held by reference and must outlive this object. The record may be null; the
    // lines are then traced without joining the ids list.
    WrittenTrace(ChangeTrace &trace, WriteLogRecordsManager *record) : trace_(trace), record_(record) {}
    // Only the pointer is kept and the line is built in Flush, so the point must live until then
    // and the line shows its state at that moment.
    void Point(DatabasePoint *point) { points_.push_back(point); }
    void Timers(const TimerTable &table)
    {
        timers_ = true;
        table_ = table;
    }
    void Flush()
    {
        // With nothing sent, not even the separator is written.
        if (points_.empty() && !timers_)
            return;
        trace_.Separator();
        for (DatabasePoint *p : points_) {
            trace_.Append(changetrace::PointLine(*p, trace_.Stamp()));
            // The clock gets its trace line like other points, but its id stays out of the
            // written-ids list.
            if (record_ && p->GetId() != DataBase::kClockId)
                record_->AddUnique(p->GetId());
        }
        if (timers_) {
            if (record_)
                record_->AddUnique(WriteLogRecordsManager::kTimerTableId);
            trace_.Append(changetrace::TimerLines(table_));
        }
        // Emptying the collection makes a second Flush append nothing.
        points_.clear();
        timers_ = false;
    }

private:
    ChangeTrace &trace_;
    WriteLogRecordsManager *record_;
    std::vector<DatabasePoint *> points_;
    bool timers_ = false;
    TimerTable table_{};
};

// Runs body; whatever it wrote is traced, also when it ends with an error.
template <class F>
void TracingWrites(WrittenTrace &written, F &&body)
{
    try {
        body();
    } catch (...) {
        written.Flush();
        // The bare throw passes on the same exception, so the caller still learns which error
        // ended the writes.
        throw;
    }
    written.Flush();
}

} // namespace

DataBase *DataBase::Instance()
{
    // The constructor is private; the lambda may call it because it stands inside a member
    // function.
    return g_database.Get([] { return new DataBase(); });
}

void DataBase::Shutdown()
{
    // The points look up their indexes through the catalogue service, so they are deleted before
    // it is released.
    g_database.Destroy();
    RosettaManager::Release();
}

DataBase::DataBase() : blocks_(std::make_unique<ConfigBlocks>())
{
    // The table must exist before the loop, since both the count and the factory's definitions
    // come from it.
    RosettaManager::Instance()->CreateOwnTable(RosettaFactory::kOwnVersion);
    const int count = RosettaManager::Instance()->GetTable()->Count();
    points_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // A record whose type has no point class still takes its slot, as nullptr. Positions
        // therefore stay equal to catalogue indexes, which batches rely on, and every loop over
        // the points has to test for null.
        points_.push_back(DBPointFactory::Create(static_cast<uint16_t>(i)));
        if (points_.back())
            idToIndex_.emplace(points_.back()->GetId(), i);  // an id seen before keeps its first index
    }
}

DataBase::~DataBase() = default;

void DataBase::SetBlocks(std::unique_ptr<DatabaseBlocks> blocks)
{
    // A null argument gives a new set of blocks; contents of an earlier set do not come back. The
    // old blocks are destroyed here, so pointers taken from the getters below must not be kept
    // across this call.
    blocks_ = blocks ? std::move(blocks) : std::make_unique<ConfigBlocks>();
}

Sequencer *DataBase::GetSequencer()
{
    auto *config = dynamic_cast<ConfigBlocks *>(blocks_.get());
    return config ? &config->GetSequencer() : nullptr;
}

TimerXManager *DataBase::GetTimerXManager()
{
    auto *config = dynamic_cast<ConfigBlocks *>(blocks_.get());
    return config ? &config->GetTimerXManager() : nullptr;
}

ModbusList *DataBase::GetModbusList()
{
    auto *config = dynamic_cast<ConfigBlocks *>(blocks_.get());
    return config ? &config->GetModbusList() : nullptr;
}

void DataBase::SetConfigFileTypeID(const std::string &text)
{
    configFileType_ = text;
    // The text is cut or padded to exactly 25 characters: 30 lose the last 5, and 3 gain 22
    // blanks.
    configFileType_.resize(25, ' ');
}

DatabasePoint *DataBase::FindPoint(TDbId id)
{
    const auto it = idToIndex_.find(id);
    // Only existing points have an entry in the map, so nullptr here means an unknown id and a
    // found entry never leads to an empty slot.
    return it == idToIndex_.end() ? nullptr : points_[static_cast<size_t>(it->second)].get();
}

DatabasePoint *DataBase::PointAt(int catalogueIndex)
{
    // An index in range can still give nullptr, when its record has no point class.
    if (catalogueIndex < 0 || catalogueIndex >= static_cast<int>(points_.size()))
        return nullptr;
    return points_[static_cast<size_t>(catalogueIndex)].get();
}

int DataBase::ReadPoint(TDbId id)
{
    DatabasePoint *p = FindPoint(id);
    if (!p)
        return dbstatus::kReadUnknownId;
    p->ReadFromUnit();
    // Marked after the read, so a read that throws does not get this far.
    p->SetLoaded(true);
    return dbstatus::kOk;
}

bool DataBase::WritablePointOf(DatabasePoint &point) const
{
    // The loaded test keeps a value that was never obtained from overwriting the one in the
    // analyzer.
    return (point.GetUsage() & kUsageAny) && point.IsLoaded() && point.IsWritable();
}

int DataBase::WritePoint(TDbId id)
{
    DatabasePoint *p = FindPoint(id);
    if (!p)
        return dbstatus::kWriteUnknownId;
    // The modified flag is not asked here, so an unchanged value is sent again; WriteChanges does
    // ask it.
    if (!WritablePointOf(*p))
        return dbstatus::kNotWritten;
    if (p->WriteToUnit() != 0)
        return dbstatus::kNotWritten;
    ChangeTrace trace;
    WrittenTrace written(trace, &writeLog_);
    written.Point(p);
    written.Flush();
    return dbstatus::kOk;
}

bool DataBase::IsModified()
{
    return std::any_of(points_.begin(), points_.end(), [](const auto &p) { return p && p->IsModified(); });
}

int DataBase::CountWatchPoints()
{
    return static_cast<int>(std::count_if(points_.begin(), points_.end(), [](const auto &p) {
        // A point may have no group, so the pointer is tested before its watch flag.
        return p && p->GetGroup() && p->GetGroup()->watch;
    }));
}

std::string DataBase::GetDescription(TDbId id)
{
    DatabasePoint *p = FindPoint(id);
    return p ? p->GetDescription() : "0";
}

std::string DataBase::GetDescriptionAt(int catalogueIndex)
{
    DatabasePoint *p = PointAt(catalogueIndex);
    return p ? p->GetDescription() : "0";
}

int DataBase::GetPointType(TDbId id)
{
    DatabasePoint *p = FindPoint(id);
    return p ? p->GetType() : 0;
}

bool DataBase::IsPointWritable(TDbId id)
{
    DatabasePoint *p = FindPoint(id);
    return p && p->IsWritable();
}

int DataBase::Subscribe(TDbId id, IDBPointObserver *observer)
{
    DatabasePoint *p = FindPoint(id);
    if (!p)
        return dbstatus::kSubscribeUnknownId;
    p->Attach(observer);
    return dbstatus::kOk;
}

void DataBase::Unsubscribe(TDbId id, IDBPointObserver *observer)
{
    if (DatabasePoint *p = FindPoint(id))
        p->Detach(observer);
}

bool DataBase::IsAnalogOutputSource(TDbId id)
{
    return std::find(std::begin(kAnalogOutputSourceIds), std::end(kAnalogOutputSourceIds), id) !=
           std::end(kAnalogOutputSourceIds);
}

std::string DataBase::TranslateAOSource(const std::string &text)
{
    // The control sends the index of the chosen source; the analyzer stores its point id.
    const int listIndex = platform::StrToInt(QString::fromStdString(text));
    // A missing entry comes back as -1, which the cast to 16 bits turns into 65535.
    return std::to_string(static_cast<uint16_t>(blocks_->AnalogOutputPointOfIndex(listIndex)));
}

// Both edit paths pass through here exactly once. A second pass would take a point id for a list
// index, or scale the time-out again: 2.5 seconds become 2500, and then 2500000.
std::string DataBase::Translate(TDbId id, const std::string &text)
{
    if (IsAnalogOutputSource(id))
        return TranslateAOSource(text);
    if (id == kBypassTimeoutId) {
        // Seconds from the control, milliseconds in the analyzer.
        return valuetext::FormatSingle(valuetext::ParseSingle(text) * 1000.0f);
    }
    return text;
}

void DataBase::PutText(TDbId id, const std::string &text)
{
    DatabasePoint *p = FindPoint(id);
    if (!p)
        return;
    if (!notSynchronised_ && !(p->IsLoaded() && scan_.Contains(id, false)))
        return;
    p->PutText(Translate(id, text));
}

void DataBase::SetPointText(TDbId id, const std::string &text)
{
    DatabasePoint *p = FindPoint(id);
    if (!p || !p->IsLoaded())
        return;
    if (id == kBypassTimeoutId && scan_.GetPage() != kStreamsPage)
        return;
    p->PutText(Translate(id, text));
}

std::string DataBase::GetPointText(TDbId id)
{
    DatabasePoint *p = FindPoint(id);
    return p ? p->GetText() : std::string();
}

void DataBase::MarkLoaded(TDbId id)
{
    if (DatabasePoint *p = FindPoint(id))
        p->SetLoaded(true);
}

void DataBase::ClearLoaded()
{
    for (auto &p : points_)
        if (p)
            p->SetLoaded(false);
    // From here PutText takes edits for every known point again, while WritePoint and WriteChanges
    // skip each point until it is marked loaded.
    notSynchronised_ = true;
}

bool DataBase::IsSingleRead(DatabasePoint &point)
{
    const std::string name = point.GetTypeName();
    // The names are compared exactly, including the trailing blank. A point missed here would go
    // into a batch, where ApplyBatchReply has no conversion for its type name.
    return name == "text" || name == "Acceleration ";
}

int DataBase::StreamCode()
{
    DatabasePoint *p = FindPoint(kStreamsId);
    // Uses the pending text, so an edit of the stream count takes effect before it is sent.
    // Without the point the result is 0, the code for one stream.
    return p ? static_cast<int>(valuetext::ParseInteger(p->GetText())) : 0;
}

// ---- batch transfer -------------------------------------------------------------------

void DataBase::SendBatch(PointBatch &batch, bool markLoaded)
{
    const BatchReply reply = CommDBPointFacade::Instance()->ReadPointBatch(batch);
    ApplyBatchReply(batch, reply, markLoaded);
    // Resetting the count lets the caller go on filling the same batch. If the transfer throws,
    // the batch is left as it was.
    batch = PointBatch{};
}

void DataBase::ApplyBatchReply(const PointBatch &batch, const BatchReply &reply, bool markLoaded)
{
    RosettaInterface *table = RosettaManager::Instance()->GetTable();
    // The smallest of the three counts is used, so a reply that claims more values than were asked
    // for cannot run past the batch's index array.
    const int count = std::min<int>(reply.Count, std::min<int>(batch.Count, PointBatch::kMaxPoints));
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        DatabasePoint *p = PointAt(batch.Index[static_cast<size_t>(i)]);
        if (!p)
            break;  // not a point of this database: the rest of the reply cannot be placed
        // The reply carries no ids or sizes, only packed values. Each value is found by adding up
        // the sizes of those before it, so one unknown size makes the rest unplaceable.
        const size_t size = static_cast<size_t>(table->TypeSize(p->GetIndex()));
        if (size == 0 || pos + size > reply.Values.size())
            break;
        // The low byte comes first: the bytes 10 27 (hex) give 0x2710, which is 10000.
        uint32_t raw = 0;
        for (size_t b = 0; b < size; ++b)
            raw |= static_cast<uint32_t>(reply.Values[pos + b]) << (8 * b);
        pos += size;

        // A type name without a branch keeps its old text, but its bytes have already been passed
        // over, so the points after it still line up.
        const std::string typeName = p->GetTypeName();
        if (typeName == "float") {
            float f;
            // The four bytes are the bit pattern of a float, so they are copied and not converted:
            // 0x3F800000 becomes 1.0.
            std::memcpy(&f, &raw, sizeof f);
            p->AssignText(valuetext::FormatSingle(f));
        } else if (typeName == "unsigned short") {
            p->AssignText(std::to_string(raw & 0xFFFFu));
        } else if (typeName == "unsigned long") {
            p->AssignText(std::to_string(static_cast<int32_t>(raw)));
        } else if (typeName == "unsigned char") {
            // An 8-bit bit set takes its value as the code of its text's character.
            p->AssignText(p->GetType() == 7 ? std::string(1, static_cast<char>(raw)) : std::to_string(raw & 0xFFu));
        } else if (typeName == "boolean") {
            p->AssignText(raw ? "True" : "False");
        }
        // The flag is set before the observers are told, so they find the point already loaded.
        if (markLoaded)
            p->SetLoaded(true);
        try {
            p->NotifyValue();
        } catch (...) {
            // A failing observer does not stop the batch: the other points still show their
            // values, and the failure goes on record.
            platform::WarnCurrentException(("Value of point " + std::to_string(p->GetId()) + " not shown").c_str());
        }
    }
}

void DataBase::ReadAll()
{
    PointBatch batch;
    for (auto &p : points_) {
        if (!p || p->GetUsage() == 0)
            continue;
        if (IsSingleRead(*p)) {
            p->ReadFromUnit();
            continue;
        }
        batch.Index[batch.Count++] = p->GetIndex();
        if (batch.Count == kBatchSize)
            SendBatch(batch, true);
    }
    // The loop sends only full batches; the remainder goes out here.
    if (batch.Count > 0)
        SendBatch(batch, true);
    // Unlike the page scan, this reads the map even when KeepModbusListOnce was called, and leaves
    // that request pending.
    blocks_->LoadModbusList();
    blocks_->ReadSequencer();
    blocks_->ReadTimers();
}

void DataBase::ScanPage(bool fast)
{
    if (scan_.GetPage() == kTimersPage)
        blocks_->ReadTimers();
    PointBatch batch;
    for (auto &p : points_) {
        if (!p || !scan_.Contains(p->GetId(), fast))
            continue;
        if (IsSingleRead(*p)) {
            p->ReadFromUnit();
        } else {
            batch.Index[batch.Count++] = p->GetIndex();
            if (batch.Count == kBatchSize)
                SendBatch(batch, true);
        }
        p->SetLoaded(true);
    }
    if (batch.Count > 0)
        SendBatch(batch, true);
    if (scan_.GetPage() == kSequencerPage) {
        blocks_->ReadSequencer();
    } else if (scan_.GetPage() == kModbusPage) {
        // The flag is cleared as it is tested. As this happens only on the Modbus page, scans of
        // other pages do not use the request up.
        if (!std::exchange(keepModbusList_, false))
            blocks_->LoadModbusList();
    }
}

// Repeats the batching of ReadAll and ScanPage without sending, so a change of their grouping must
// be made here too. Two single reads and kBatchSize + 1 batched points give 2 + 1 + 1 = 4
// requests.
int DataBase::CountRequests(const std::vector<int32_t> &ids)
{
    int requests = 0;
    int batched = 0;
    for (int32_t id : ids) {
        // The range is tested before the cast, which would otherwise wrap: 65556 would become 20,
        // the id of the stream count.
        DatabasePoint *p = id >= 0 && id <= 0xFFFF ? FindPoint(static_cast<TDbId>(id)) : nullptr;
        if (!p)
            continue;
        if (IsSingleRead(*p)) {
            ++requests;
        } else if (++batched == kBatchSize) {
            ++requests;
            batched = 0;
        }
    }
    return requests + (batched > 0 ? 1 : 0);
}

std::vector<int32_t> DataBase::PrimaryIds() const
{
    std::vector<int32_t> ids;
    for (int i = 0; i < scan_.PrimaryCount(); ++i)
        ids.push_back(scan_.PrimaryAt(i));
    return ids;
}

std::vector<int32_t> DataBase::ActiveIds() const
{
    std::vector<int32_t> ids;
    for (int i = 0; i < scan_.ActiveCount(); ++i)
        ids.push_back(scan_.ActiveAt(i));
    return ids;
}

int DataBase::CountExpressRequests()
{
    return CountRequests(PrimaryIds());
}

int DataBase::CountPollRequests()
{
    return CountRequests(ActiveIds());
}

int DataBase::CountReadAllRequests()
{
    std::vector<int32_t> ids;
    // Uses the same usage test as ReadAll. The transfers of the configuration blocks are not part
    // of the count.
    for (auto &p : points_)
        if (p && p->GetUsage() != 0)
            ids.push_back(p->GetId());
    return CountRequests(ids);
}

void DataBase::LimitStreamSettings(int streamCode)
{
    if (streamCode < 0 || streamCode > 2)
        return;  // four streams (3) keep every setting
    // Four settings per stream from id 1614; the streams beyond the configured ones.
    const TDbId last = static_cast<TDbId>(1614 + 4 * (streamCode + 1) - 1);
    for (TDbId id = 1614; id <= last; ++id) {
        DatabasePoint *p = FindPoint(id);
        // Points that WritePoint would refuse for usage or loading are left alone.
        if (!p || !p->IsLoaded() || !(p->GetUsage() & kUsageAny))
            continue;
        if (valuetext::ParseInteger(p->GetText()) > streamCode)
            p->PutText(std::to_string(streamCode));
    }
}

// ---- writes ---------------------------------------------------------------------------

int DataBase::WriteChanges()
{
    const int page = scan_.GetPage();
    const int code = StreamCode();
    ChangeTrace trace;
    WrittenTrace written(trace, &writeLog_);

    bool writeTimers = page == kTimersPage;
    if (page == kTimersPage)
        blocks_->LimitTimersToStreams(code);
    // With a single stream the factory page also brings the timer table into this write, although
    // its own page is not current.
    if (page == kFactoryPage && code == 0) {
        blocks_->LimitTimersToStreams(0);
        writeTimers = true;
    }
    DatabasePoint *streams = FindPoint(kStreamsId);
    // Taken once before any transfer, so the limits and the sequencer step below act on the same
    // answer.
    const bool streamsModified = streams && streams->IsModified();
    // The limits come before the point loop, so lowered settings can go out in this same write.
    if (page == kStreamsPage || streamsModified)
        LimitStreamSettings(code);

    // An unknown map mode does not stop the other writes; the status is kept and returned at the
    // end.
    const int mapStatus = page == kModbusPage ? WriteModbusMap(trace) : dbstatus::kOk;
    if (page == kSequencerPage || streamsModified) {
        // The image is compacted to the pending stream count before it is sent. A refusal throws
        // before the timers and points, so none of those go out.
        blocks_->CompactSequencer(code);
        if (blocks_->SequencerLoaded()) {
            if (!blocks_->WriteSequencer())
                throw LinkError::Codec(commerr::kUnexpectedType);  // refused: the edited image stays as it is
            trace.Append(changetrace::SequencerLines(blocks_->GetSequencerImage(), trace.Stamp()));
        }
        // The image is read back after the write, and also when none was loaded and nothing was
        // sent.
        blocks_->ReadSequencer();
    }

    TracingWrites(written, [&] {
        if (writeTimers && blocks_->TimersChanged() && blocks_->TimersLoaded()) {
            if (!blocks_->WriteTimers())
                throw LinkError::Codec(commerr::kUnexpectedType);  // refused: the table stays marked changed
            written.Timers(blocks_->GetTimerTable());
        }
        // The tests run from left to right, so WriteToUnit is reached only by a modified, writable
        // point. A nonzero result leaves the point out of the trace and the loop goes on.
        for (auto &p : points_)
            if (p && WritablePointOf(*p) && p->IsModified() && p->WriteToUnit() == 0)
                written.Point(p.get());
    });
    return mapStatus;
}

int DataBase::WriteAll()
{
    ChangeTrace trace;
    // Without a record, a full write leaves the written-ids list as it is.
    WrittenTrace written(trace, nullptr);
    TracingWrites(written, [&] {
        // Neither the loaded nor the modified flag is asked here, in contrast to WriteChanges.
        for (auto &p : points_)
            if (p && (p->GetUsage() & kUsageAny) && (p->GetUsage() & kUsagePersistent) && p->IsWritable() &&
                p->WriteToUnit() == 0)
                written.Point(p.get());
    });
    // The points have been traced by now, so the map's lines follow theirs. A failure among the
    // points has already thrown, and then neither map nor timers are sent.
    const int mapStatus = WriteModbusMap(trace);
    // A loaded table is sent even when it is unchanged.
    if (blocks_->TimersLoaded()) {
        if (!blocks_->WriteTimers())
            throw LinkError::Codec(commerr::kUnexpectedType);
        trace.Append(changetrace::TimerLines(blocks_->GetTimerTable()));
    }
    return mapStatus;
}

int DataBase::WriteModbusMap(ChangeTrace &trace)
{
    switch (blocks_->GetModbusState()) {
    case DatabaseBlocks::ModbusState::NotLoaded:
        return dbstatus::kOk;
    case DatabaseBlocks::ModbusState::UnknownMode:
        return dbstatus::kModbusModeUnknown;
    case DatabaseBlocks::ModbusState::Writable:
        break;
    }
    if (!blocks_->WriteModbusList())
        throw LinkError::Codec(commerr::kUnexpectedType);
    // Traced after the write, so a refused map leaves no lines.
    DumpModbusInto(trace);
    return dbstatus::kOk;
}

void DataBase::Synchronise()
{
    std::string version;
    {
        // Id 500 always has point index 0, so it can be read before any map exists.
        std::unique_ptr<DatabasePoint> versionPoint = DBPointFactory::Create(0);
        versionPoint->ReadFromUnit();
        version = versionPoint->GetText();
    }
    // Points find their communication index through this map by id, so it has to match the
    // analyzer before ReadAll runs.
    RosettaManager::Instance()->Rebuild(version);
    ReadAll();
    blocks_->ReadSequencer();
    // Cleared last: if any step throws, the database still counts as not synchronised.
    notSynchronised_ = false;
}

// ---- dumps ----------------------------------------------------------------------------

void DataBase::DumpSequencer()
{
    ChangeTrace trace;
    trace.Append(changetrace::SequencerLines(blocks_->GetSequencerImage(), trace.Stamp()));
}

void DataBase::DumpModbusInto(ChangeTrace &trace)
{
    // The image's own profile slots are zero once it mirrors the groups; the profile of the
    // groups is the one a write sends.
    const std::array<uint8_t, 517> image = blocks_->GetModbusImage();
    // The entries start behind the profile: 517 - 17 leaves 500 bytes, or 100 entries of 5.
    trace.Append(changetrace::ModbusLines(blocks_->GetModbusProfile(), image.data() + sizeof(ModbusProfileBytes),
                                          trace.Stamp()));
}

void DataBase::DumpModbusList()
{
    ChangeTrace trace;
    DumpModbusInto(trace);
}

void DataBase::DumpLogConfig(std::span<const LogConfigEntry> records)
{
    ChangeTrace trace;
    trace.Append(changetrace::LogConfigLines(records, trace.Stamp()));
}
