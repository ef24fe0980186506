#pragma once
// The observer list of a point. Observers are kept in attach order, duplicates allowed,
// and never owned.
#include <vector>

#include "database/idbpointobserver.h"

class DBPointPublisher {
public:
    DBPointPublisher() = default;
    DBPointPublisher(const DBPointPublisher &) = delete;
    DBPointPublisher &operator=(const DBPointPublisher &) = delete;
    virtual ~DBPointPublisher() = default;

    // Appends observer at the end of the list.
    virtual void Attach(IDBPointObserver *observer);
    // Removes every occurrence of observer.
    virtual void Detach(IDBPointObserver *observer);
    // Calls Respond(text) of every observer, first attached first.
    virtual void Notify(const char *text);

    int ObserverCount() const { return static_cast<int>(observers_.size()); }

private:
    std::vector<IDBPointObserver *> observers_;
};
