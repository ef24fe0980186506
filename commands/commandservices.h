#pragma once
// What the point, service and log commands need of the link besides the request codec:
// the user-cancel flag and a pause that blocks the GUI thread. (A failed transaction comes
// as a LinkError that carries its own text.)
// The program's implementation forwards to the library binding; tests put their own in.
class CommandServices {
public:
    virtual ~CommandServices() = default;
    // While set, every transaction fails at once with code 6 (cancelled by the user).
    virtual void SetUserCancel(bool cancel) = 0;
    virtual bool IsUserCancel() = 0;
    // Blocks the GUI thread for ms milliseconds without processing events.
    virtual void Pause(int ms) = 0;
};

// The library binding of the process, reached through its accessor at each use.
class ProgramCommandServices : public CommandServices {
public:
    void SetUserCancel(bool cancel) override;
    bool IsUserCancel() override;
    void Pause(int ms) override;
};
