/*
 * Turns catalogue records into typed point objects. The factory fills a definition from the record
 * and then picks the class by the type code, while the point keeps both the definition and its
 * catalogue index. That index stays fixed, whereas the index used on the link is looked up by id.
 */
#include "database/dbpoint.h"

#include <utility>

#include "database/rosetta.h"

DatabasePoint::DatabasePoint(uint16_t catalogueIndex, PointDefinition definition)
    : index_(catalogueIndex), definition_(std::move(definition)), codec_(CommDBPointFacade::Instance())
{
    text_.reserve(32);
}

int DatabasePoint::GetCommIndex() const
{
    // Looked up at each call and not stored, because the map can be rebuilt after the point was
    // made.
    return RosettaManager::Instance()->PointIndex(definition_.id);
}

std::unique_ptr<DatabasePoint> DBPointFactory::Create(uint16_t catalogueIndex)
{
    RosettaInterface *table = RosettaManager::Instance()->GetTable();
    PointDefinition def;
    // An index past the table still yields a definition, with a description that names the bad
    // index; its id and type keep their defaults.
    if (catalogueIndex >= table->Count()) {
        def.description = "**INVALID ROSETTA INDEX: " + std::to_string(catalogueIndex);
        def.typeName = RosettaTypeName(0);
    } else {
        def.type = table->Type(catalogueIndex);
        def.id = table->Id(catalogueIndex);
        // Only the answer 1 counts as writable; any other value makes the point read-only.
        def.writable = table->IsWritable(catalogueIndex) == 1;
        def.description = table->Name(catalogueIndex);
        def.usage = table->UsageFlags(catalogueIndex);
        def.group = FindPointGroup(table->Group(catalogueIndex));
        def.typeName = table->TypeName(catalogueIndex);
    }
    return Create(catalogueIndex, std::move(def));
}

std::unique_ptr<DatabasePoint> DBPointFactory::Create(uint16_t catalogueIndex, PointDefinition definition)
{
    const uint16_t i = catalogueIndex;
    // This binds a reference and moves nothing yet, so the type can still be read in the switch;
    // the chosen constructor takes the contents.
    PointDefinition &&d = std::move(definition);
    switch (d.type) {
    case 0:
        return std::make_unique<FloatDatabasePoint>(i, std::move(d));
    // Codes that share a class remain distinct through the type and type name in the definition.
    case 1:
    case 19:
    case 20:
        return std::make_unique<U32DatabasePoint>(i, std::move(d));
    case 2:
        return std::make_unique<U16DatabasePoint>(i, std::move(d));
    case 3:
    case 24:
    case 25:
        return std::make_unique<U8DatabasePoint>(i, std::move(d));
    case 4:
        return std::make_unique<S32DatabasePoint>(i, std::move(d));
    case 5:
        return std::make_unique<S16DatabasePoint>(i, std::move(d));
    case 6:
        return std::make_unique<S8DatabasePoint>(i, std::move(d));
    case 7:
        return std::make_unique<Bits8DatabasePoint>(i, std::move(d));
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        return std::make_unique<BoolDatabasePoint>(i, std::move(d));
    case 13:
        return std::make_unique<StringDatabasePoint>(i, std::move(d));
    case 15:
        return std::make_unique<BaudDatabasePoint>(i, std::move(d));
    case 21:
        return std::make_unique<Bits16DatabasePoint>(i, std::move(d));
    case 22:
        return std::make_unique<Bits32DatabasePoint>(i, std::move(d));
    default:
        return nullptr;  // 14, 16 to 18, 23 and codes outside 0 to 25 have no point class
    }
}
