#pragma once
// Test partners of the commands: a main window that records every callback in order, and a
// busy display that records its calls.
#include <functional>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/framecomm.h"

class RecordingFrameComm : public FrameComm {
public:
    // Every callback in order, as a line the cases compare: "SetText StatusLineSpecialPanel=...",
    // "SetNumber localPBarMax=N", and "SetFlag X=true" for the page lock ("DisablePages",
    // "EnablePages") and the window's other notices ("SetDatabaseConfigFileTypeID",
    // "AuditFinish", "UpdateLogView", "SaveLogFile", "ReadALog2").
    std::vector<std::string> calls;

    void SetStatusText(const std::string &text) override { calls.push_back("SetText StatusLineSpecialPanel=" + text); }
    void SetProgressMax(int32_t steps) override { calls.push_back("SetNumber localPBarMax=" + std::to_string(steps)); }
    void SetPagesEnabled(bool enabled) override { Notice(enabled ? "EnablePages" : "DisablePages"); }
    void StampConfigFileType() override { Notice("SetDatabaseConfigFileTypeID"); }
    void EventLogRead() override { Notice("AuditFinish"); }
    void UpdateLogView() override { Notice("UpdateLogView"); }
    void SaveLogFile() override { Notice("SaveLogFile"); }
    void ReadArchiveFile() override { Notice("ReadALog2"); }
    bool BypassButtonDown() override { return false; }
    int32_t PostShownPage() override { return 0; }
    platform::TDateTime TimestampTokenToDate(uint32_t) override { return 0; }
    uint32_t DateToTimestampToken(platform::TDateTime) override { return 0; }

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
    void Notice(const std::string &what) { calls.push_back("SetFlag " + what + "=true"); }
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
