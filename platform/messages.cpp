#include "messages.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace platform {

void Perform(QObject *target, TMessage &message)
{
    if (auto *handler = dynamic_cast<MessageHandler *>(target))
        handler->Dispatch(message);
}

intptr_t Perform(QObject *target, uint32_t msg, uint32_t wparam, intptr_t lparam)
{
    TMessage message{msg, wparam, lparam, 0};
    Perform(target, message);
    return message.Result;
}

void Broadcast(QObject *root, TMessage &message)
{
    if (!root)
        return;
    // Guarded copy of the child list: a handler may create or delete objects while it runs.
    QList<QPointer<QObject>> children;
    for (QObject *child : root->children())
        children.append(child);
    for (const QPointer<QObject> &child : children) {
        if (child)
            Perform(child, message);
        if (child)
            Broadcast(child, message);
    }
}

} // namespace platform
