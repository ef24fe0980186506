#include "commands/linkcommand.h"

#include "commands/linkstate.h"
#include "database/database.h"

void LoseLink(CommandServices &services)
{
    DataBase::Instance()->ClearLoaded();
    services.SetUserCancel(true);
    LinkState::Instance().SetLost();
}

std::string WriteStatusText(int status)
{
    if (status != dbstatus::kModbusModeUnknown)
        return "Error sending data to unit.";
    // A map of a mode the program cannot lay out is never sent; the rest of the write was.
    return "The Modbus map was not written: its mode " + std::to_string(DataBase::Instance()->Blocks().GetModbusMode()) +
           " is none this program knows (0 Enron, 1 Modicon 16-bit, 2 Modicon 32-bit); "
           "the other settings were written.";
}
