#pragma once
// Context help. A control asks for its help context with a WinHelp call (help file,
// command, context number); Linux has no viewer for that help format, so every request is
// recorded, and the configured help document is opened with the desktop's viewer when it
// exists and is in a format that a desktop viewer can show.
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>

#include "platform_export.h"

class QWidget;

namespace platform {

// Help commands, with WinHelp's command values.
enum : unsigned { HELP_CONTEXT = 0x1, HELP_QUIT = 0x2, HELP_CONTEXTPOPUP = 0x8 };

struct HelpRequest {
    QString file;       // help file named by the caller (may be empty)
    unsigned command = 0;
    uint32_t context = 0;
    bool opened = false; // true when a document was handed to the desktop's viewer
};

class PLATFORM_API HelpSystem {
public:
    // Opens a document in the desktop's viewer; returns false when that failed.
    using Opener = std::function<bool(const QString &path)>;

    // The application's help file name (empty until the program sets it).
    void SetHelpFile(const QString &fileName) { helpFile_ = fileName; }
    const QString &HelpFile() const { return helpFile_; }

    // Runs a help command for a context on a help file: records the request and, for a
    // command other than HELP_QUIT, opens the file when it exists and is not in the old
    // help format (".hlp"). Returns true when a document was opened.
    bool WinHelp(QWidget *window, const QString &file, unsigned command, uint32_t context);

    // The most recent requests, oldest first (the last 100 are kept).
    const std::deque<HelpRequest> &Requests() const { return requests_; }

    // Replaces the way documents are opened (tests record instead of starting a viewer);
    // an empty opener restores the desktop's.
    void SetOpener(Opener opener) { opener_ = std::move(opener); }

private:
    QString helpFile_;
    std::deque<HelpRequest> requests_;
    Opener opener_;
};

// The process's help system, created on first use.
PLATFORM_API HelpSystem &Help();
// Deletes it (at exit, or between tests); the next Help() creates a fresh one.
PLATFORM_API void CleanupHelp();

} // namespace platform
