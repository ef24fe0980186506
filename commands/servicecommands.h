#pragma once
// The commands that make the analyzer do something: restore its factory configuration,
// copy its working configuration to flash, reboot, request a run, advance the tape, switch
// the bypass, reset the latches, set its clock, and make or read the Modbus slave map.
#include <cstdint>

#include "commands/linkcommand.h"

// A request without data, reported by a message box on any failure.
class SingleRequestCommand : public LinkCommand {
public:
    using LinkCommand::LinkCommand;
    void Execute() override;

protected:
    struct Texts {
        const char *working;
        const char *failure;
        const char *success;  // nullptr: no success text
    };
    virtual Texts GetTexts() const = 0;
    virtual void Send() = 0;
};

// "SetDefaultConfig": the analyzer restores its factory configuration.
class SetDefaultConfigCommand : public SingleRequestCommand {
public:
    using SingleRequestCommand::SingleRequestCommand;

protected:
    Texts GetTexts() const override;
    void Send() override;
};

// "Reboot".
class ResetCommand : public SingleRequestCommand {
public:
    using SingleRequestCommand::SingleRequestCommand;

protected:
    Texts GetTexts() const override;
    void Send() override;
};

// "WriteConfig": starts the flash write and polls until the analyzer has finished it.
class WriteConfigCommand : public LinkCommand {
public:
    using LinkCommand::LinkCommand;
    static constexpr int MaxPolls = 70;
    static constexpr int PollPauseMs = 1000;
    void Execute() override;
};

// Writes "True" (or the bypass state) to one command point.
class PointWriteCommand : public LinkCommand {
public:
    using LinkCommand::LinkCommand;
    void Execute() override;

protected:
    struct Spec {
        const char *working;
        int id;
        const char *value;
        bool markLoaded;
        const char *notSent;  // message when the database did not send the point
        const char *success;  // status after the write; nullptr shows nothing
        bool keepSuccess = false;  // the success text stays instead of the panel being cleared
    };
    virtual Spec GetSpec() = 0;
};

class TapeAdvanceCommand : public PointWriteCommand {
public:
    using PointWriteCommand::PointWriteCommand;
    static constexpr uint16_t PointId = 331;

protected:
    Spec GetSpec() override;
};

// The value follows the main window's bypass button.
class SetBypassCommand : public PointWriteCommand {
public:
    using PointWriteCommand::PointWriteCommand;
    static constexpr uint16_t PointId = 330;

protected:
    Spec GetSpec() override;
};

class ResetLatchesCommand : public PointWriteCommand {
public:
    using PointWriteCommand::PointWriteCommand;
    static constexpr uint16_t PointId = 329;

protected:
    Spec GetSpec() override;
};

class ZeroRefCommand : public PointWriteCommand {
public:
    using PointWriteCommand::PointWriteCommand;
    static constexpr uint16_t PointId = 328;

protected:
    Spec GetSpec() override;
};

class ReferenceCommand : public PointWriteCommand {
public:
    using PointWriteCommand::PointWriteCommand;
    static constexpr uint16_t PointId = 327;

protected:
    Spec GetSpec() override;
};

// The parameter is the decimal id of a run-request point; a parameter that is not a number
// ends the run in the engine before anything is sent.
class CalibrateCommand : public PointWriteCommand {
public:
    using PointWriteCommand::PointWriteCommand;

protected:
    Spec GetSpec() override;
};

// Sets the analyzer's clock to the time token its caller set, corrected for the time the
// writes take, and the day of the week with it.
class SyncClockCommand : public FieldsCommand<int32_t> {
public:
    explicit SyncClockCommand(CommandServices &services) : services_(services) {}
    static constexpr uint16_t ClockId = 388;
    static constexpr uint16_t WeekdayId = 460;
    void SetTimeToken(int32_t token) { next_ = token; }
    void Execute() override;

private:
    CommandServices &services_;
};

// "NewModbusList": an empty Modbus list of the kind set before running (0 Enron, 1
// Modicon 16-bit, 2 Modicon 32-bit). Sends nothing.
class NewModbusListCommand : public FieldsCommand<uint8_t> {
public:
    void SetMapKind(uint8_t kind) { next_ = kind; }
    void Execute() override;
};

// "LoadModbusList": reads the Modbus list from the analyzer.
class ReadModbusList : public LinkCommand {
public:
    using LinkCommand::LinkCommand;
    void Execute() override;
};
