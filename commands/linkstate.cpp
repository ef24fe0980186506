#include "commands/linkstate.h"

#include "database/communications.h"
#include "platform/singleton.h"

namespace {
constinit platform::Singleton<LinkState> g_state;
} // namespace

LinkState &LinkState::Instance()
{
    return *g_state.Get([] { return new LinkState; });
}

void LinkState::Release()
{
    g_state.Destroy();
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
