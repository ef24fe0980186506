#pragma once
// A small stand-in for the point database's control side: a fixed set of point ids (text
// points unless a type is given), the observers attached to each, every PutText in order,
// and Publish to report a value.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/idatabaseglue.h"
#include "database/idbpointobserver.h"

class FakeGlue : public IDatabaseGlue {
public:
    explicit FakeGlue(std::set<TDbId> ids) : ids_(std::move(ids)) {}

    std::string GetDescription(TDbId id) override { return ids_.count(id) ? "point " + std::to_string(id) : "0"; }
    int Subscribe(TDbId id, IDBPointObserver *observer) override
    {
        if (!ids_.count(id))
            return 1;
        observers_[id].push_back(observer);
        return 0;
    }
    void Unsubscribe(TDbId id, IDBPointObserver *observer) override
    {
        auto &list = observers_[id];
        list.erase(std::remove(list.begin(), list.end(), observer), list.end());
    }
    void PutText(TDbId id, const std::string &text) override { puts.emplace_back(id, text); }
    bool IsPointWritable(TDbId id) override { return ids_.count(id) != 0; }
    int GetPointType(TDbId id) override
    {
        if (!ids_.count(id))
            return -1;
        const auto type = types.find(id);
        return type == types.end() ? kTextType : type->second;
    }

    // Reports a value text to every observer of the point, as a point does.
    void Publish(TDbId id, const char *text)
    {
        for (IDBPointObserver *observer : observers_[id])
            observer->Respond(text);
    }
    size_t ObserverCount(TDbId id) { return observers_[id].size(); }

    static constexpr int kTextType = 13;
    std::vector<std::pair<TDbId, std::string>> puts;
    std::map<TDbId, int> types;  // the point type of an id, by the catalogue's type codes

private:
    std::set<TDbId> ids_;
    std::map<TDbId, std::vector<IDBPointObserver *>> observers_;
};
