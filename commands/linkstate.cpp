#include "commands/linkstate.h"

#include "database/communications.h"

namespace {
LinkState *g_state = nullptr;
} // namespace

LinkState &LinkState::Instance()
{
    if (!g_state)
        g_state = new LinkState;
    return *g_state;
}

void LinkState::Release()
{
    delete g_state;
    g_state = nullptr;
}

void LinkState::Set(LinkStatus status)
{
    if (status == status_)
        return;
    const LinkStatus before = status_;
    status_ = status;
    if (listener_) {
        // The listener may change the state again; it hears each change in order.
        const Listener call = listener_;
        call(before, status);
    }
}
