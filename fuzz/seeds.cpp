// Writes the seed corpora of the fuzz targets with the program's own writers and the
// simulated analyzer's: fuzz_seeds <corpus folder> fills <corpus folder>/<reader>/.
// Built when the tests are (the simulated analyzer is part of them); the corpora it makes
// are kept with the sources, so fuzzing needs no test build.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "codecoperations.h"
#include "commands/logdb.h"
#include "commlib/addressbook.h"
#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "database/database.h"
#include "database/dbpoint.h"
#include "database/modbuslist.h"
#include "linkframe.h"
#include "logconfigbytes.h"
#include "logs/archivefile.h"
#include "platform/convert.h"
#include "platform/timetoken.h"
#include "requests_model.h"
#include "shell/advcolumngrid.h"
#include "shell/configfile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Set once by main, as an absolute path, before the first seed is written; Seed and AddressBooks
// build their folders on it.
QString corpus;
QString scratch;  // a folder for files that are not seeds

// Makes the reader's folder if it is not there yet and returns the path a seed is to have in it.
// The file itself is left to the caller, so the writers that take a path can use it as well as
// Write.
QString Seed(const char *reader, const char *name)
{
    const QString folder = corpus + QLatin1Char('/') + QLatin1String(reader);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(name);
}

// Replaces a seed of the same name from an earlier run. A file that cannot be opened or is written
// short ends the program with status 1, so a run that finishes has not skipped a seed.
void Write(const char *reader, const char *name, const Bytes &bytes)
{
    QFile file(Seed(reader, name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        std::fprintf(stderr, "cannot write %s/%s\n", reader, name);
        std::exit(1);
    }
}

// The counterpart of Write's check for seeds that the program's own writers save: their results
// are of different types, so each caller turns its own into ok.
void Require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "cannot make the seed: %s\n", what);
        std::exit(1);
    }
}

// A fixed time and not the clock, so that making the corpora again gives the same time tokens.
const uint32_t kFirstToken = platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 14, 10, 15));

void EventMemory()
{
    sim::AnalyzerModel analyzer;
    analyzer.GenerateEventMemory(kFirstToken, 6);
    Write("eventmemory", "six-events", analyzer.eventMemory);
    // A time token with a 0xDE byte, stored escaped.
    analyzer.GenerateEventMemory(0x6D0DE000, 2);
    Write("eventmemory", "escaped-token", analyzer.eventMemory);
}

// Each input is the ten configuration bytes followed by the log memory made under that
// configuration. The bytes have to come first and unchanged, because the records can only be read
// with the same log ids and points they were written with.
void LogMemory()
{
    // Log ids and point counts: logs of one, three and seven points, one log id 0xDE.
    const uint8_t configs[][fuzzlogs::kConfigBytes] = {
        {0x31, 1, 0x32, 3 + 8, 0, 0, 0, 0, 0, 0},
        {0x05, 7, 0xDE, 2 + 24, 0x21, 4 + 40, 0x22, 5, 0x23, 6 + 16},
    };
    const char *names[] = {"two-logs", "five-logs"};
    for (int c = 0; c < 2; ++c) {
        sim::AnalyzerModel analyzer;
        // The second byte of a pair holds the point count in its remainder by 8 and the first
        // point's place in kPoints in its quotient. 3 + 8 = 11 gives three points from place 1:
        // 29, 460 and 393. A pair of zeros gives a log without points, which stays disabled.
        fuzzlogs::Configure(analyzer.logConfig, configs[c]);
        // Every value has 0xDE as its top byte, so the records hold that byte in their values too
        // and not only in a log id. The low bytes are the point's index, which keeps the values
        // apart.
        for (int i = 0; i < analyzer.PointCount(); ++i)
            analyzer.SetValue(static_cast<uint16_t>(i), 0xDE000000u + static_cast<uint32_t>(i));
        analyzer.GenerateLogMemory(kFirstToken, 3);
        Bytes input(configs[c], configs[c] + fuzzlogs::kConfigBytes);
        input.insert(input.end(), analyzer.logMemory.begin(), analyzer.logMemory.end());
        Write("logmemory", names[c], input);
    }
}

// The database filled with values that differ from its defaults, a Modbus map included.
void Configure(DataBase &db)
{
    for (int n = 0; n < db.GetPointCount(); ++n) {
        DatabasePoint *p = db.PointAt(n);
        // Points without this usage bit keep the value they have. The others get a text from 0.25
        // to 49.25 by their place in the database: point 57 gets 7.25.
        if (p->GetUsage() & 0x04)
            p->LoadText(std::to_string(n % 50) + ".25");
    }
    ModbusList &map = *db.GetModbusList();
    map.SetMode(0);
    const uint16_t ids[] = {11, 12, 13, 329, 388};
    // The second argument runs 0, 1, 2, 3, 0, so the first and the last point go in with the same
    // kind and the others with one each.
    for (int k = 0; k < 5; ++k)
        map.AddPoint(db.FindPoint(ids[k]), k % 4);
    map.ExportToAdapter();
    for (int g = 0; g < 2; ++g) {
        LogConfigEntry &entry = db.LogConfig()[static_cast<size_t>(g)];
        entry.LogNumber = static_cast<uint8_t>(g);
        entry.Enable = 1;
        entry.LogIDCode = static_cast<uint8_t>(0x31 + g);
        // The count includes the time stamp: one time stamp and the points 20 and 29 make 3. The
        // zeros after them are unused places.
        entry.ParametersInLog = 3;
        entry.Rosetta = {LogConfigEntry::kTimeStampPointId, 20, 29, 0, 0, 0, 0, 0};
    }
}

// The configuration file of path with one point of each type, and a run of equal entries
// of a list (unused Modbus items, empty sequence steps, unused log points) written once:
// what the reader does with a point depends on its type, and a file of a few kilobytes
// lets the fuzzer run many more inputs than the whole database's hundred.
void WriteShortened(const QString &path, DataBase &db, const QString &seed)
{
    QFile whole(path);
    Require(whole.open(QIODevice::ReadOnly), "configuration file to shorten");
    QXmlStreamReader in(&whole);
    QFile out(seed);
    Require(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "shortened configuration file");
    QXmlStreamWriter xml(&out);
    // The point types already written; only the first point of each type gets into the shortened
    // file.
    std::set<int> types;
    // Holds one entry for each open element that was written and one for the document itself, so
    // back() is valid even at the root element.
    std::vector<QString> previous{QString()};  // per depth: the last list entry written
    int skipping = 0;                          // depth inside an element left out
    while (!in.atEnd()) {
        in.readNext();
        // The left-out element's start set the depth to 1, and its own end brings it to 0 and is
        // dropped here as well. With one child inside, the depth goes 1, 2, 1, 0. None of these
        // tokens reaches previous, which therefore stays in step with the elements written.
        if (skipping > 0) {
            skipping += in.isStartElement() ? 1 : in.isEndElement() ? -1 : 0;
            continue;
        }
        if (in.isStartDocument())
            continue;  // the program writes no XML declaration
        if (in.isStartElement()) {
            bool keep = true;
            if (in.name() == QLatin1String("Point")) {
                const DatabasePoint *point = db.FindPoint(in.attributes().value(QLatin1String("UniqueId")).toUShort());
                // A point the database does not know is left out too. The insertion succeeds just
                // for a type not seen before, which makes it the test and the record in one.
                keep = point && types.insert(point->GetType()).second;
            } else if (in.name() == QLatin1String("Item") || in.name() == QLatin1String("Sequence")
                       || in.name() == QLatin1String("Rosetta")) {
                QString entry = in.name().toString();
                // Entries count as equal when their name and all their attributes match, in the
                // order they stand in the file. What is nested inside an entry is not compared.
                for (const QXmlStreamAttribute &attribute : in.attributes())
                    entry += QLatin1Char(' ') + attribute.qualifiedName().toString() + QLatin1Char('=') + attribute.value().toString();
                // Just neighbours are compared, so a run shrinks to one entry but a later return
                // to the same values is kept: A, A, B, A becomes A, B, A.
                keep = entry != previous.back();
                previous.back() = entry;
            }
            if (!keep) {
                skipping = 1;
                continue;
            }
            // The children of this element start with nothing to compare to, so the first entry of
            // each list is written even if it equals the last one of the list before.
            previous.emplace_back();
        } else if (in.isEndElement()) {
            previous.pop_back();
        }
        xml.writeCurrentToken(in);
    }
    // The loop also ends when the reader meets malformed XML, so this is what tells a complete
    // copy from one cut off at an error.
    Require(!in.hasError() && !xml.hasError(), "shortened configuration file");
}

// The steps share one database and build on each other: the configuration file and the Enron map
// are saved from what Configure filled in, then the map is changed to mode 2 for the Modicon seed,
// and the archives use the two logs that Configure set up.
void ConfigFileAndMaps()
{
    CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(nullptr));
    DataBase &db = *DataBase::Instance();
    ConfigFile file(db, nullptr);
    Configure(db);
    // The whole file goes to the scratch folder, as it is only the source of the shortened seed.
    const QString whole = scratch + QStringLiteral("/whole.cfg");
    Require(file.WriteConfigFile(whole), "configuration file");
    WriteShortened(whole, db, Seed("configfile", "each-point-type.cfg"));

    ModbusList &map = *db.GetModbusList();
    Require(map.SaveToFile(Seed("modbusmap", "enron.640mb").toStdString()) == mbfOk, "Enron map");
    map.SetMode(2);
    map.AddPoint(db.FindPoint(388), mbkM32HoldingFloat);
    map.AddPoint(db.FindPoint(21), mbkM32InputFloat);
    map.ExportToAdapter();
    Require(map.SaveToFile(Seed("modbusmap", "modicon32.640mb").toStdString()) == mbfOk, "Modicon map");

    std::vector<std::unique_ptr<ALOGPOINTRECORD>> records;
    for (int i = 0; i < 4; ++i) {
        auto record = std::make_unique<ALOGPOINTRECORD>();
        // Records alternate between logs 0 and 1. Each log has eight places in Values, so record
        // 3, of log 1, puts 3.5 in place 8 and 300 in place 9, with the time 13:00.
        record->LogNumber = i % 2;
        record->Time = platform::EncodeDateTime(2026, 12, 14, 10 + i, i == 3 ? 0 : 15);
        record->Values[static_cast<size_t>(8 * record->LogNumber)] = std::to_string(i) + ".5";
        record->Values[static_cast<size_t>(8 * record->LogNumber + 1)] = std::to_string(100 * i);
        records.push_back(std::move(record));
    }
    QString error;
    const auto describe = [&db](uint16_t id) { return QString::fromStdString(db.FindPoint(id)->GetDescription()); };
    Require(archivefile::Write(Seed("archivefile", "two-logs.xml"), db.LogConfig(), records, describe, error), "archive");
    // Keeps the first record, of log 0, so this archive has a configured log without any records.
    records.resize(1);
    Require(archivefile::Write(Seed("archivefile", "one-record.xml"), db.LogConfig(), records, describe, error), "archive");
    // The reverse of the order they were made in: the database goes while the facade is still
    // installed.
    DataBase::Shutdown();
    CommDBPointFacade::Release();
}

// The cells hold what a delimited text file has to quote or keep: a comma, quotation marks, a line
// break and empty cells. Column 2 has a ticked and an unticked check box.
void GridFiles()
{
    KAdvColumnGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(3);
    const char *texts[3][3] = {{"Date", "Event", "Enable"}, {"2026-12-14 10:15:00", "Stream 1, \"Sample\"", ""},
                               {"2026-12-14 10:16:00", "Alarm\nline", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid.SetCells(c, r, QString::fromUtf8(texts[r][c]));
    grid.AddCheckBox(2, 1, true);
    grid.AddCheckBox(2, 2, false);
    grid.SaveToFile(Seed("gridfile", "events.tvau"));
    grid.SetColCount(1);
    grid.SetRowCount(1);
    grid.SaveToFile(Seed("gridfile", "title-only.tvar"));
}

void AddressBooks()
{
    commlib::PortAddrMgr book;
    // The book is given its folder and saves by name, so Seed is not used here and the folder has
    // to be made before saving.
    book.SetFolder(corpus + QStringLiteral("/addressbook"));
    QDir().mkpath(book.Folder());
    book.AddItem("192.168.1.20", "Plant A", 502);
    book.AddItem("analyzer.example", "Stack 2", 23);
    book.AddItem("10.0.0.7", "", 0);
    Require(book.SaveToFile("three-entries") == 0, "address book");
}

// Runs each codec operation against the simulated analyzer and keeps its replies.
class AnalyzerTransport : public RequestTransport {
public:
    sim::AnalyzerModel analyzer;
    std::vector<Bytes> replies;
    int Transact(const uint8_t *request, uint8_t *reply, int, bool) override
    {
        // The request's first byte is its length, itself included, and tells how much to copy.
        const sim::Answer answer = analyzer.Handle(Bytes(request, request + request[0]));
        // An error becomes a four-byte block: its length, the request's second byte plus one, 0xFF
        // and 0. A request with 0x70 there is answered 4, 0x71, 0xFF, 0.
        Bytes block = answer.error ? Bytes{4, static_cast<uint8_t>(request[1] + 1), 0xFF, 0} : answer.block;
        // Kept before the codec sees it, so a reply that makes the codec throw is still in the
        // seed.
        replies.push_back(block);
        std::memcpy(reply, block.data(), block.size());
        return static_cast<int>(block.size());
    }
};

// An input is the operation's index in Operations(), then each reply behind a byte with its
// length. The index is part of the kept seeds, so reordering that list changes which operation a
// seed names. Each operation gets an analyzer of its own, so its replies do not depend on the
// operations before it.
void CodecReplies()
{
    const auto &operations = fuzzcodec::Operations();
    for (size_t i = 0; i < operations.size(); ++i) {
        AnalyzerTransport link;
        link.analyzer.GenerateLogMemory(kFirstToken, 2);
        CommDBPointFacade codec(&link);
        try {
            operations[i](codec);
        } catch (const LinkError &) {
            // A seed whose replies the codec refuses is as good a seed: its replies are kept.
        }
        Bytes input{static_cast<uint8_t>(i)};
        for (const Bytes &reply : link.replies) {
            input.push_back(static_cast<uint8_t>(reply.size()));
            input.insert(input.end(), reply.begin(), reply.end());
        }
        Write("codecreply", ("operation-" + std::to_string(i)).c_str(), input);
    }
}

// Chunks of the link target: a header byte (bit 7: a tick first; bits 0-6: length).
void AppendChunk(Bytes &input, const Bytes &bytes, bool tickFirst = false)
{
    // Seven bits of length allow 127 bytes a chunk: 259 bytes become chunks of 127, 127 and 5. The
    // tick is marked on the first chunk alone, and empty bytes add no chunk at all.
    for (size_t at = 0; at < bytes.size(); at += 0x7F) {
        const size_t n = std::min<size_t>(0x7F, bytes.size() - at);
        input.push_back(static_cast<uint8_t>(n | (tickFirst && at == 0 ? 0x80 : 0)));
        input.insert(input.end(), bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
    }
}

void LinkReplies()
{
    // The first byte is the block's own length, 6; with station, function and CRC the frame has 10
    // bytes.
    const Bytes block{6, 0x71, 0xA1, 0xDE, 0x00, 0x42};
    const Bytes frame = fuzzlink::Frame(block);
    Bytes whole;
    AppendChunk(whole, frame);
    Write("linkreply", "one-chunk", whole);
    Bytes split;
    // The cut falls right after the length byte: three bytes arrive under the header 0x03, then a
    // tick and the other seven under 0x87.
    AppendChunk(split, Bytes(frame.begin(), frame.begin() + 3));
    AppendChunk(split, Bytes(frame.begin() + 3, frame.end()), true);
    Write("linkreply", "split-with-a-tick", split);
    Bytes garbage;
    AppendChunk(garbage, {0x00, 0x55, 0x12});
    AppendChunk(garbage, frame, true);
    Write("linkreply", "garbage-first", garbage);
    // A block's length has to fit its first byte, so 255 is the most. Its frame of 259 bytes also
    // needs more than one chunk.
    Bytes longest(255, 0x33);
    longest[0] = 255;
    longest[1] = 0x71;
    Bytes large;
    AppendChunk(large, fuzzlink::Frame(longest));
    Write("linkreply", "longest-block", large);
    Bytes error;
    // Put together by hand and not by Frame, so no CRC is computed for it.
    AppendChunk(error, {fuzzlink::kStation, fuzzlink::kFunction, 4, 0xFF, 0x00, 0x00});
    Write("linkreply", "error-reply", error);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    // The environment has to be set before the QApplication is made, since Qt picks its platform
    // plugin at that point. The XDG folders keep the program's settings and data out of the user's
    // own.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    corpus = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    scratch = home.path();
    EventMemory();
    LogMemory();
    ConfigFileAndMaps();
    GridFiles();
    AddressBooks();
    CodecReplies();
    LinkReplies();
    return 0;
}
