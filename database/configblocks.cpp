/*
 * Supplies analog output points by list index and the state of the Modbus map, which finds its
 * points through the shared database.
 */
#include "database/configblocks.h"

#include "database/analogoutput.h"
#include "database/database.h"

ConfigBlocks::ConfigBlocks()
    : modbus_(0, [](std::uint16_t id) { return DataBase::Instance()->FindPoint(id); })
{
}

int ConfigBlocks::AnalogOutputPointOfIndex(int listIndex) const
{
    return AnalogOutputCollection::Instance()->PointOfIndex(listIndex);
}

DatabaseBlocks::ModbusState ConfigBlocks::GetModbusState() const
{
    // Tested first, so that a missing collection afterwards means an unknown mode.
    if (!modbus_.IsLoaded())
        return ModbusState::NotLoaded;
    return modbus_.Collection() ? ModbusState::Writable : ModbusState::UnknownMode;
}
