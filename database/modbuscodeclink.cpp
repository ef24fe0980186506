// The Modbus map transfers of the point database, through the request codec.
#include "database/commdbpointfacade.h"
#include "database/modbusgroups.h"

namespace {

class CodecLink final : public IModbusMapLink {
public:
    ModbusMapProfile ReadProfile() override
    {
        const ModbusProfileBytes bytes = CommDBPointFacade::Instance()->ReadModbusProfile();
        return ModbusMapProfile::FromBytes(bytes.data());
    }
    ModbusMapEntry ReadEntry(int number) override
    {
        // The cast loses nothing for the collections' calls: they stop below ModbusMaxEntries, so
        // a number is at most 99.
        const ModbusEntryReply reply = CommDBPointFacade::Instance()->ReadModbusEntry(static_cast<uint16_t>(number));
        return ModbusMapEntry::FromBytes(reply.Entry.data());
    }
    bool WriteProfile(const ModbusMapProfile &profile) override
    {
        return CommDBPointFacade::Instance()->WriteModbusProfile(profile.Bytes());
    }
    void WriteEntry(int number, const ModbusMapEntry &entry) override
    {
        ModbusEntryBytes bytes{};
        entry.ToBytes(bytes.data());
        CommDBPointFacade::Instance()->WriteModbusEntry(static_cast<uint16_t>(number), bytes);
    }
};

} // namespace

IModbusMapLink &ModbusCodecLink()
{
    // Built on the first call and kept until the program ends, so a ModbusList may hold its
    // address for life. The link has no state of its own; each method fetches the facade afresh.
    static CodecLink link;
    return link;
}
