#include "database/structobserver.h"

#include <algorithm>

void SPublisher::Attach(ISObserver *observer)
{
    observers_.push_back(observer);
}

void SPublisher::Detach(ISObserver *observer)
{
    std::erase(observers_, observer);
}

void SPublisher::Notify(int type, void *st)
{
    // A handler may attach or detach while it is called: walk a copy of the list.
    const std::vector<ISObserver *> observers = observers_;
    for (ISObserver *observer : observers)
        observer->Respond(type, st);
}

TKStructOberver::TKStructOberver(QObject *owner) : QObject(owner) {}

void TKStructOberver::Respond(int type, void *st)
{
    emit OnSChanged(type, st);
}

TKSequencerObserver::TKSequencerObserver(QObject *owner) : QObject(owner) {}

void TKSequencerObserver::Respond(int parent_index, int index, std::string propertyId, int value)
{
    emit OnSEChanged(parent_index, index, propertyId, value);
}
