#pragma once
// Test partners of the commands: a main window that records every callback in order and
// answers "LoggingOn" from a flag, and a busy display that records its calls.
#include <functional>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/framecomm.h"

class RecordingFrameComm : public FrameComm {
public:
    bool offLine = false;            // the answer to "LoggingOn"
    std::vector<std::string> calls;  // "SetText StatusLineSpecialPanel=Logon...", ...

    void SetFlag(std::string action, bool value) override
    {
        calls.push_back("SetFlag " + action + "=" + (value ? "true" : "false"));
    }
    void SetNumber(std::string action, int32_t value) override
    {
        calls.push_back("SetNumber " + action + "=" + std::to_string(value));
    }
    void SetText(std::string action, std::string text) override
    {
        calls.push_back("SetText " + action + "=" + text);
    }
    bool GetFlag(std::string action) override { return action == "LoggingOn" ? offLine : false; }
    int32_t GetNumber(std::string, void *) override { return 0; }
    platform::TDateTime GetDate(std::string, int32_t) override { return 0; }

    // The status panel texts in order ("" for a clear).
    std::vector<std::string> StatusTexts() const
    {
        std::vector<std::string> texts;
        const std::string prefix = "SetText StatusLineSpecialPanel=";
        for (const auto &call : calls)
            if (call.rfind(prefix, 0) == 0)
                texts.push_back(call.substr(prefix.size()));
        return texts;
    }
    bool Has(const std::string &call) const
    {
        for (const auto &c : calls)
            if (c == call)
                return true;
        return false;
    }
};

class RecordingBusyDisplay : public BusyDisplay {
public:
    std::vector<std::string> calls;
    void SetBusy() override { calls.push_back("SetBusy"); }
    void SetIdle() override { calls.push_back("SetIdle"); }
    void ShowWait() override { calls.push_back("ShowWait"); }
    void HideWait() override
    {
        calls.push_back("HideWait");
        cancel = nullptr;
    }
    void ShowWaitProgress(int steps, std::function<void()> onCancel) override
    {
        calls.push_back("ShowWaitProgress " + std::to_string(steps));
        cancel = std::move(onCancel);
    }
    void SetWaitProgress(int done) override { progress.push_back(done); }
    std::vector<int> progress;    // the bar's positions, in order
    std::function<void()> cancel;  // what the Cancel button does while it is shown
};
