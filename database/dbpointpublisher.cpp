#include "database/dbpointpublisher.h"

#include <algorithm>
#include <string>

void DBPointPublisher::Attach(IDBPointObserver *observer)
{
    observers_.push_back(observer);
}

void DBPointPublisher::Detach(IDBPointObserver *observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void DBPointPublisher::Notify(const char *text)
{
    if (observers_.empty())
        return;
    // An observer may read or edit the point, or detach, while it is told: every observer
    // of this notification gets the same text, and the walk is over the list as it was.
    const std::string value(text ? text : "");
    const std::vector<IDBPointObserver *> observers = observers_;
    for (IDBPointObserver *observer : observers)
        observer->Respond(value.c_str());
}
