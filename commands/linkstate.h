#pragma once
// Whether the program is connected to the analyzer, as a fact of the model: the logon sets
// it (logging on, then on line or back off line), the logoff and a lost link set it off
// line. The main window, the commands and the pages read it; the window's buttons follow
// it through the one listener.
#include <functional>

enum class LinkStatus {
    OffLine,    // no analyzer behind the program
    LoggingOn,  // a logon (or the upgrade's connect) is under way
    OnLine,     // connected
};

class LinkState {
public:
    // The one state of the process, off line when created.
    static LinkState &Instance();
    // Deletes it with its listener; the next Instance() starts off line.
    static void Release();

    LinkStatus Status() const { return status_; }
    bool OnLine() const { return status_ == LinkStatus::OnLine; }
    bool OffLine() const { return status_ == LinkStatus::OffLine; }

    // Changes the state; the listener hears of every change (never of a state set again).
    void Set(LinkStatus status);
    // The link went down under a transaction: off line.
    void SetLost() { Set(LinkStatus::OffLine); }

    using Listener = std::function<void(LinkStatus before, LinkStatus now)>;
    void SetListener(Listener listener) { listener_ = std::move(listener); }

private:
    LinkState() = default;
    LinkStatus status_ = LinkStatus::OffLine;
    Listener listener_;
};
