#include "commands/commandregistry.h"

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/connectioncommands.h"
#include "commands/polling.h"

void RegisterCommands(MyActiveObjectEngine &engine, ConnectionServices &connection)
{
    engine.AddCommand(cmdname::Logoff, new LogoffCommand(connection));
    engine.AddCommand(cmdname::Logon, new LogonCommand(connection));
    engine.AddCommand(cmdname::IsDeviceAvaiable, new IsDeviceAvaiableCommand(connection));
    engine.AddCommand(cmdname::PeriodicPoll, new PeriodicPollCommand(&engine));
    engine.AddCommand(cmdname::StopPoll, new StopPollCommand(&engine));
}
