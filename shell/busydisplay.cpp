/*
 * Shows long work to the user: the busy state goes to the state manager, the rest to the wait
 * window. ShowWait, ShowWaitProgress and ShowProgressWait choose what that window shows; HideWait
 * ends them, giving the bar back to the link's steps and dropping the cancel function. The show
 * methods repaint at once, since the work that follows may keep the event loop from running.
 */
#include "shell/busydisplay.h"

#include <algorithm>

#include "shell/formmain_parts.h"
#include "shell/statemgr.h"
#include "shell/wait.h"

void WindowBusyDisplay::SetBusy()
{
    StateMgr::Instance()->SetBusy();
}

void WindowBusyDisplay::SetIdle()
{
    StateMgr::Instance()->SetIdle();
}

void WindowBusyDisplay::ShowWait()
{
    TWait *wait = Wait();
    wait->AniIcon1->setVisible(true);
    wait->Progress->setVisible(false);
    wait->show();
    wait->repaint();
}

void WindowBusyDisplay::ShowWaitProgress(int steps, std::function<void()> cancel)
{
    TWait *wait = Wait();
    ownBar_ = true;
    wait->AniIcon1->setVisible(true);
    // A range of 0 to 0 would turn a QProgressBar into a busy indicator, so the end is at least 1.
    wait->Progress->setRange(0, std::max(1, steps));
    wait->Progress->setValue(0);
    wait->Progress->setVisible(true);
    OfferCancel(std::move(cancel));
    wait->show();
    wait->repaint();
}

void WindowBusyDisplay::OfferCancel(std::function<void()> cancel)
{
    TWait *wait = Wait();
    // Connected once however often Cancel is offered; a second connection would run cancel_ twice
    // for one press.
    connect(wait, &TWait::CancelPressed, this, &WindowBusyDisplay::CancelPressed, Qt::UniqueConnection);
    cancel_ = std::move(cancel);
    wait->ShowCancel(true);
}

void WindowBusyDisplay::SetWaitProgress(int done)
{
    // QProgressBar ignores a value outside its range, so a count past the end is held at the
    // maximum.
    Wait()->Progress->setValue(std::min(done, Wait()->Progress->maximum()));
}

void WindowBusyDisplay::CancelPressed()
{
    if (cancel_)
        formmainparts::Guarded([this] { cancel_(); });
}

void WindowBusyDisplay::HideWait()
{
    TWait *wait = Wait();
    wait->hide();
    ownBar_ = false;
    if (cancel_) {
        cancel_ = nullptr;
        wait->ShowCancel(false);
    }
}

void WindowBusyDisplay::ShowProgressWait()
{
    TWait *wait = Wait();
    wait->AniIcon1->setVisible(false);
    wait->Progress->setVisible(true);
    wait->Progress->setTextVisible(true);
    wait->Progress->setValue(0);
    wait->show();
    wait->repaint();
}

void WindowBusyDisplay::LinkStep()
{
    // A command that shows its own steps on the wait window moves the bar itself.
    if (!followsProgress_ || ownBar_)
        return;
    TWait *wait = Wait();
    const int next = wait->Progress->value() + 1;
    wait->Progress->setValue(next > wait->Progress->maximum() ? 0 : next);
    if (wait->isVisible())
        wait->repaint();
}

QProgressBar *WindowBusyDisplay::Progress() const
{
    return Wait()->Progress;
}

bool WindowBusyDisplay::Visible() const
{
    return Wait()->isVisible();
}
