#pragma once
// The main window's busy display: the state manager's busy state around long commands, and
// the wait window with its animation, its progress bar and its Cancel button. A Cancel
// press goes to the work that offered it; the bar also follows the link's progress steps
// once a logon has begun, unless a command moves it itself.
#include <QObject>
#include <functional>

#include "commands/command.h"

class QProgressBar;

class WindowBusyDisplay final : public QObject, public BusyDisplay {
    Q_OBJECT
public:
    explicit WindowBusyDisplay(QObject *parent) : QObject(parent) {}

    // BusyDisplay
    void SetBusy() override;
    void SetIdle() override;
    void ShowWait() override;
    void ShowWaitProgress(int steps, std::function<void()> cancel) override;
    void SetWaitProgress(int done) override;
    void HideWait() override;

    // The wait window with its progress bar and without its animation.
    void ShowProgressWait();
    // Shows the wait window's Cancel button; a press calls cancel (until HideWait).
    void OfferCancel(std::function<void()> cancel);
    // The wait window's Cancel, passed on to the work that showed it (nothing without one).
    void CancelPressed();
    // From now on the wait window's bar takes the link's progress steps.
    void FollowLinkProgress() { followsProgress_ = true; }
    // One progress step of the link: the wait window's bar moves on (back to 0 past its end).
    void LinkStep();

    QProgressBar *Progress() const;
    bool Visible() const;

private:
    bool followsProgress_ = false;
    bool ownBar_ = false;              // a command moves the wait window's bar itself
    std::function<void()> cancel_;     // while the wait window shows its Cancel for a command
};
