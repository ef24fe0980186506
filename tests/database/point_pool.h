#pragma once
// Points of the own catalogue made on demand by id, owned here as the point database owns
// them; a stand-in for the database's FindPoint where a test needs points but no database.
#include <map>
#include <memory>

#include "database/dbpoint.h"
#include "database/modbusmap.h"
#include "database/rosetta.h"

class PointPool {
public:
    DatabasePoint *Find(std::uint16_t id)
    {
        if (auto it = points_.find(id); it != points_.end())
            return it->second.get();
        const RosettaInterface *table = RosettaManager::Instance()->GetTable();
        for (int i = 0; i < table->Count(); ++i)
            if (table->Id(static_cast<uint16_t>(i)) == id)
                return (points_[id] = DBPointFactory::Create(static_cast<uint16_t>(i))).get();
        return nullptr;
    }
    ModbusPointLookup Lookup()
    {
        return [this](std::uint16_t id) { return Find(id); };
    }
    void Clear() { points_.clear(); }

private:
    std::map<std::uint16_t, std::unique_ptr<DatabasePoint>> points_;
};
