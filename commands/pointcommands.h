#pragma once
// The commands that move point values between the analyzer and the point database: the
// page scans ("ExpressRead", "ExpressRead2"), the full read ("ReadFull"), one point read
// or written ("ReadSinglePoint", "WriteSinglePoint"), the page and file writes
// ("WriteMain", "WriteDirect") and the wait for the direct-control confirmation.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/linkcommand.h"
#include "database/linkerror.h"

// The scan commands share their handling of a link error: the message, every point
// unloaded, further transactions cancelled and the window off line.
class ScanCommand : public LinkCommand {
public:
    using LinkCommand::LinkCommand;

protected:
    // Sets the progress maximum and runs the read; false after a link error, which has
    // been handled.
    template <class Read>
    bool Scan(int32_t progressMax, Read &&read);
    void Succeeded();

private:
    void ReadError(const LinkError &error);
};

// Reads the current page's primary scan list; busy while it runs when the page asks for it.
class ExpressReadCommand : public ScanCommand {
public:
    using ScanCommand::ScanCommand;
    void Execute() override;
};

// Reads the page's active scan list (the poll).
class ExpressRead2Command : public ScanCommand {
public:
    using ScanCommand::ScanCommand;
    void Execute() override;
};

// Reads every point with usage flags, then the Modbus list, the sequencer and the timers.
class ReadFullCommand : public ScanCommand {
public:
    using ScanCommand::ScanCommand;
    static constexpr int ExtraProgressSteps = 10;
    void Execute() override;
};

// Reads one point by id. A link error is reported and passed on to the engine.
class ReadSinglePointCommand : public FieldsCommand<int16_t> {
public:
    explicit ReadSinglePointCommand(CommandServices &services) : services_(services) {}
    void SetPointId(int16_t id) { next_ = id; }
    void Execute() override;

private:
    CommandServices &services_;
};

struct SinglePointWrite {
    int16_t id = 0;
    std::optional<std::string> text;  // none: the point's pending value is written as it is
};

// Sets one point's value from text and writes it. A link error is reported, the point shows
// again what the analyzer holds, and the error is passed on to the engine.
class WriteSinglePointCommand : public FieldsCommand<SinglePointWrite> {
public:
    explicit WriteSinglePointCommand(CommandServices &services) : services_(services) {}
    void SetPoint(int16_t id, const char *text)
    {
        next_.id = id;
        next_.text = text ? std::optional<std::string>(text) : std::nullopt;
    }
    void Execute() override;

    // Runs the registered "WriteSinglePoint" for the point: with a value text it is set
    // first, without one the point's pending value is written as it is; report says who
    // tells the user of a failure. The run's result, Pending when it waits in the queue;
    // nothing happens (a success) when the command is not registered.
    static CommandResult Queue(int16_t id, const char *text, FailureReport report = FailureReport::ByCommand);

private:
    CommandServices &services_;
};

// Writes several points one after the other, each from its value text, as one piece (a
// calibration's values and the scaling computed from them). A point that is not written,
// or a link error, ends it: the points not written are reported and show again what the
// analyzer holds, and none of the rest is sent. A link error is then passed on to the
// engine like a single write's.
class WritePointsCommand : public FieldsCommand<std::vector<SinglePointWrite>, LinkCommand> {
public:
    using FieldsCommand::FieldsCommand;
    void SetPoints(std::vector<SinglePointWrite> points) { next_ = std::move(points); }
    void Execute() override;
};

// The two database writes share their reports: "Write Successful", or a message for a
// non-zero result or for anything thrown.
class DatabaseWriteCommand : public LinkCommand {
public:
    using LinkCommand::LinkCommand;

protected:
    template <class Write>
    void WriteAndReport(Write &&write);
};

// Has the controls post their edits, then writes the changed points. With the parameter
// ReadBack it then queues "ExpressRead", unless a control refused the post or the write
// failed.
class WriteMainCommand : public DatabaseWriteCommand {
public:
    using DatabaseWriteCommand::DatabaseWriteCommand;
    static constexpr const char *ReadBack = "ReadBack";
    void Execute() override;
};

// Writes every persistent point and the blocks; the parameter is the progress maximum.
class WriteDirectCommand : public DatabaseWriteCommand {
public:
    using DatabaseWriteCommand::DatabaseWriteCommand;
    void Execute() override;
};

// Reads "Direct Control Confirmation" until it reads "True".
class DirectControlConfirmCommand : public LinkCommand {
public:
    using LinkCommand::LinkCommand;
    static constexpr uint16_t ConfirmationId = 333;
    static constexpr int Attempts = 3;
    static constexpr int RetryPauseMs = 300;
    void Execute() override;
};
