#include "commands/commandregistry.h"

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/connectioncommands.h"
#include "commands/polling.h"
#include "commands/programconnection.h"

void RegisterCommands(MyActiveObjectEngine &engine, ConnectionServices &connection)
{
    engine.AddCommand(cmdname::Logoff, new LogoffCommand(connection));
    engine.AddCommand(cmdname::Logon, new LogonCommand(connection));
    engine.AddCommand(cmdname::IsDeviceAvaiable, new IsDeviceAvaiableCommand(connection));
    engine.AddCommand(cmdname::PeriodicPoll, new PeriodicPollCommand(&engine));
    engine.AddCommand(cmdname::StopPoll, new StopPollCommand(&engine));
}

void RegisterCommands(MyActiveObjectEngine &engine)
{
    // Stateless: it reaches the binding, the database and the codec through their
    // accessors, so one instance serves the whole run.
    static ProgramConnection program;
    RegisterCommands(engine, program);
}
