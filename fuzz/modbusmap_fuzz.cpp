// The Modbus map file as the Modbus page opens it, into the point database's map: a file
// that is refused leaves the groups, the mode and the image as they were; an accepted one
// names only points of the database, no more registers than a map holds, and a map saved
// and opened again is the same map (bytes of unused entries are not part of it).
#include <string>
#include <vector>

#include "database/commdbpointfacade.h"
#include "database/database.h"
#include "database/dbpoint.h"
#include "database/modbuslist.h"
#include "fuzzenv.h"

namespace {

// The mode, every group's registers (point id and write access) and the profile they make.
struct Map {
    int mode = -1;
    std::vector<std::vector<std::pair<uint16_t, uint8_t>>> groups;
    ModbusMapProfile profile;
    bool operator==(const Map &) const = default;
};

Map Take(const ModbusList &list)
{
    Map map;
    map.mode = list.GetMode();
    const auto add = [&map](const MBGroup *group) {
        auto &registers = map.groups.emplace_back();
        for (int i = 0; i < group->Count(); ++i)
            registers.emplace_back(group->At(i)->point->GetId(), group->At(i)->writable);
    };
    if (const MBGroupCollection *c = list.Collection()) {
        for (int g = 0; g < c->GroupCount(); ++g) {
            // A Modicon 32-bit register group holds its values in three subgroups.
            if (const auto *extended = dynamic_cast<const IExtendedGroup *>(c->Group(g)))
                for (int k = 0; k < 3; ++k)
                    add(extended->Subgroup(k));
            else
                add(c->Group(g));
        }
    }
    map.profile = list.GetProfile();
    return map;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzenv::Start();
    // Off line: no request ever leaves.
    CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(nullptr));
    DataBase *db = DataBase::Instance();
    // What the map holds before the first input: two points of the Enron layout.
    ModbusList &list = *db->GetModbusList();
    list.SetMode(0);
    list.AddPoint(db->FindPoint(329), mbkEnronCoil);
    list.AddPoint(db->FindPoint(388), mbkEnronFloat);
    list.ExportToAdapter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzzenv::WriteFile("input.640mb", data, size).toStdString();
    DataBase *db = DataBase::Instance();
    ModbusList &list = *db->GetModbusList();
    const Map before = Take(list);
    const ModbusMapImage image = list.GetImage();
    if (list.LoadFromFile(path) != mbfOk) {
        FUZZ_CHECK(Take(list) == before && list.GetImage() == image);
        return 0;
    }
    const Map loaded = Take(list);
    FUZZ_CHECK(list.Count() <= ModbusMaxEntries);
    for (const auto &group : loaded.groups)
        for (const auto &[id, writable] : group)
            FUZZ_CHECK(db->FindPoint(id) != nullptr && writable <= 1);

    const std::string saved = fuzzenv::Path("saved.640mb").toStdString();
    FUZZ_CHECK(list.SaveToFile(saved) == mbfOk);
    list.SetMode(loaded.mode == 0 ? 1 : 0);
    list.ExportToAdapter();
    FUZZ_CHECK(list.LoadFromFile(saved) == mbfOk);
    FUZZ_CHECK(Take(list) == loaded);
    return 0;
}
