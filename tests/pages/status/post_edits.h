#pragma once
// The main window's post of the GUI's edits, as the pages see it: KM_EDIT (validate), then
// KM_BEFOREPOST, then KM_PUT to every widget below root, ending at the first refusal.
#include <QWidget>

#include "platform/messages.h"

inline int32_t PostEdits(QWidget *root)
{
    for (uint32_t msg : {platform::KM_EDIT, platform::KM_BEFOREPOST, platform::KM_PUT}) {
        platform::TMessage m{msg, 0, 0, 0};
        platform::Broadcast(root, m);
        if (m.Result)
            return m.Result;
    }
    return 0;
}
