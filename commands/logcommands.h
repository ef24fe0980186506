#pragma once
// The commands that move the analyzer's log configuration, its archive (log) memory and
// its event memory: read and write the six log configuration records, download the log
// memory into the log database through the log worker, load an archive file, download the
// event memory, and wipe either memory.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/linkcommand.h"
#include "commands/servicecommands.h"

struct MemoryBlock;

// "ReadLogConfig": the six records into the point database, their id codes registered.
class ReadLogConfig : public LinkCommand {
public:
    using LinkCommand::LinkCommand;
    void Execute() override;
};

// "WriteLogConfig": the six records to the analyzer, then into the change trace.
class WriteLogConfig : public LinkCommand {
public:
    using LinkCommand::LinkCommand;
    void Execute() override;
};

// Reads a memory of the analyzer in blocks of 200 bytes, each block up to three attempts.
// The wait window shows a bar that moves with the blocks read and a Cancel button.
class MemoryDownloadCommand : public LinkCommand {
public:
    using LinkCommand::LinkCommand;
    static constexpr int BlockSize = 200;
    static constexpr int Attempts = 3;
    // The most either memory of an analyzer holds: a real one holds a few MB. A larger
    // reported size is a bad reply, refused before anything is allocated.
    static constexpr uint32_t MaxMemoryBytes = 16u << 20;

    // Makes memory length zero-filled bytes long; throws std::bad_alloc when there is no
    // room. Replaceable so that a test can make the allocation fail.
    using Allocator = std::function<void(std::vector<uint8_t> &memory, uint32_t length)>;
    void SetAllocator(Allocator allocate) { allocate_ = std::move(allocate); }

protected:
    enum class Ended { Whole, Failed, Cancelled };

    // Sizes memory for the length the analyzer reports for its "<which> memory". False,
    // after a message box that fails the run and with memory left empty, when the length
    // is more than an analyzer holds or the allocation fails.
    bool Allocate(std::vector<uint8_t> &memory, uint32_t length, const char *which);

    // Calls take(valid bytes, count) for each block read, in order. Failed: a block failed
    // three times (after the "read device memory fail." box). Cancelled: the user pressed
    // Cancel; the link's user-cancel flag ended the transaction in flight at once, no
    // further block was read, and the flag is cleared again before this returns unless it
    // was already set when Cancel was pressed (the program is closing and keeps it set).
    template <class ReadBlock, class Take>
    Ended Download(uint32_t length, ReadBlock &&read, Take &&take);
    // What a cancelled download tells the user: "<what> cancelled: n of m blocks read,
    // <outcome>"; the run is marked cancelled with it.
    std::string CancelledText(const char *what, const char *outcome);

private:
    Allocator allocate_ = [](std::vector<uint8_t> &memory, uint32_t length) { memory.assign(length, 0); };
    bool downloading_ = false;
    bool cancelled_ = false;
    bool cancelledLink_ = false;  // Cancel set the link's user-cancel flag, so the end clears it
    uint32_t blocks_ = 0;
    uint32_t blocksRead_ = 0;
};

// "ReadALog": downloads the log memory; the log worker decodes it into the log database.
// Each block read goes into the bounded buffer in one piece; when the download ends, whole
// or not, the buffer is closed, so the worker decodes what came and ends.
class ReadALog : public MemoryDownloadCommand {
public:
    using MemoryDownloadCommand::MemoryDownloadCommand;
    void Execute() override;

    // What went through the bounded buffer in the latest run: the puts, the bytes put and
    // the bytes the log worker took.
    struct Pipe {
        int puts = 0;
        uint64_t bytesPut = 0;
        uint64_t bytesTaken = 0;
    };
    const Pipe &LastPipe() const { return pipe_; }

private:
    Pipe pipe_;
};

// "ReadAudit": downloads the event memory into the point database's event buffer.
class ReadAuditCommand : public MemoryDownloadCommand {
public:
    using MemoryDownloadCommand::MemoryDownloadCommand;
    void Execute() override;
};

// "ReadALog2": the archive page loads an archive file; works off line too.
class ReadALog2 : public Command {
public:
    void Execute() override;
};

// "WipeLog" (the event memory) and "WipeAL" (the archive): no success text.
class WipeLogCommand : public SingleRequestCommand {
public:
    using SingleRequestCommand::SingleRequestCommand;

protected:
    Texts GetTexts() const override;
    void Send() override;
};

class WipeALCommand : public SingleRequestCommand {
public:
    using SingleRequestCommand::SingleRequestCommand;

protected:
    Texts GetTexts() const override;
    void Send() override;
};
