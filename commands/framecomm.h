#pragma once
// The callback interface through which commands (and the log pages) reach the main window:
// the status line's working text and progress maximum, the page lock, the log pages'
// results, the bypass button, the controls' post and the two time-token conversions. One
// call per thing asked; the main window implements it. Whether the analyzer is connected
// is not asked here: it is the link state (commands/linkstate.h).
#include <cstdint>
#include <string>

#include "platform/convert.h"

class FrameComm {
public:
    // The special panel's working text; the empty text clears it and resets the progress bar.
    virtual void SetStatusText(const std::string &text) = 0;
    // The maximum of the status line's progress bar, stepped by the link's progress messages.
    virtual void SetProgressMax(int32_t steps) = 0;
    // Enables or disables the page control (a long command disables it while it runs).
    virtual void SetPagesEnabled(bool enabled) = 0;
    // Marks the point database's configuration-file type (at logon).
    virtual void StampConfigFileType() = 0;
    // The event memory was read: the events page lists it.
    virtual void EventLogRead() = 0;
    // Log records were read: the archive page shows them.
    virtual void UpdateLogView() = 0;
    // A whole log was read: the archive page offers it as a file.
    virtual void SaveLogFile() = 0;
    // The archive page reads its chosen archive file and shows it.
    virtual void ReadArchiveFile() = 0;
    // The toolbar's bypass button is down.
    virtual bool BypassButtonDown() = 0;
    // Posts the edits of the page shown into the point database; 0 when all were stored,
    // otherwise the refusing control's code.
    virtual int32_t PostShownPage() = 0;
    // The conversions between an analyzer time token and a date-time.
    virtual platform::TDateTime TimestampTokenToDate(uint32_t token) = 0;
    virtual uint32_t DateToTimestampToken(platform::TDateTime value) = 0;

protected:
    ~FrameComm() = default;
};
