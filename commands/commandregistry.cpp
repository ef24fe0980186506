/*
 * Fills the engine's registry with one object of each command, stored under its cmdname constant.
 * The three overloads form a chain: the shortest supplies the program's connection, the next adds
 * the program's command services, and the longest creates and registers the commands. Passing
 * other implementations to the longer overloads runs the same commands against a different link.
 */
#include "commands/commandregistry.h"

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/commandservices.h"
#include "commands/connectioncommands.h"
#include "commands/logcommands.h"
#include "commands/pointcommands.h"
#include "commands/imagecommands.h"
#include "commands/polling.h"
#include "commands/programconnection.h"
#include "commands/servicecommands.h"
#include "commands/upgradeprocedure.h"

// Both service objects must outlive the registered commands: the connection commands keep theirs
// as a reference, not a copy. The commands are created with new and no pointer to them is kept
// here, so afterwards they are reachable only through the engine.
void RegisterCommands(MyActiveObjectEngine &engine, ConnectionServices &connection, CommandServices &services)
{
    // The commands that connect, disconnect or wait for the device take the connection; most
    // others take the command services.
    engine.AddCommand(cmdname::Logoff, new LogoffCommand(connection));
    engine.AddCommand(cmdname::Logon, new LogonCommand(connection));
    engine.AddCommand(cmdname::ReadFull, new ReadFullCommand(services));
    engine.AddCommand(cmdname::WriteMain, new WriteMainCommand(services));
    engine.AddCommand(cmdname::WriteDirect, new WriteDirectCommand(services));
    engine.AddCommand(cmdname::SyncClock, new SyncClockCommand(services));
    engine.AddCommand(cmdname::Calibrate, new CalibrateCommand(services));
    engine.AddCommand(cmdname::Reference, new ReferenceCommand(services));
    engine.AddCommand(cmdname::ZeroRef, new ZeroRefCommand(services));
    engine.AddCommand(cmdname::ResetLatches, new ResetLatchesCommand(services));
    engine.AddCommand(cmdname::SetBypass, new SetBypassCommand(services));
    engine.AddCommand(cmdname::TapeAdvance, new TapeAdvanceCommand(services));
    engine.AddCommand(cmdname::LoadModbusList, new ReadModbusList(services));
    engine.AddCommand(cmdname::WriteSinglePoint, new WriteSinglePointCommand(services));
    // Takes no services, as does ReadALog2 below, so neither is handed a way to the link here.
    engine.AddCommand(cmdname::NewModbusList, new NewModbusListCommand());
    engine.AddCommand(cmdname::ExpressRead, new ExpressReadCommand(services));
    engine.AddCommand(cmdname::ExpressRead2, new ExpressRead2Command(services));
    engine.AddCommand(cmdname::Reboot, new ResetCommand(services));
    engine.AddCommand(cmdname::WriteConfig, new WriteConfigCommand(services));
    engine.AddCommand(cmdname::SetDefaultConfig, new SetDefaultConfigCommand(services));
    engine.AddCommand(cmdname::ReadLogConfig, new ReadLogConfig(services));
    engine.AddCommand(cmdname::WriteLogConfig, new WriteLogConfig(services));
    engine.AddCommand(cmdname::ReadALog, new ReadALog(services));
    engine.AddCommand(cmdname::ReadALog2, new ReadALog2());
    engine.AddCommand(cmdname::ReadAudit, new ReadAuditCommand(services));
    engine.AddCommand(cmdname::WriteImage, new WriteImageCommand(services));
    engine.AddCommand(cmdname::ReadImage, new ReadImageCommand(services));
    engine.AddCommand(cmdname::IsDeviceAvaiable, new IsDeviceAvaiableCommand(connection));
    engine.AddCommand(cmdname::WipeAL, new WipeALCommand(services));
    engine.AddCommand(cmdname::WipeLog, new WipeLogCommand(services));
    engine.AddCommand(cmdname::ReadSinglePoint, new ReadSinglePointCommand(services));
    // The two polling commands get the engine itself instead of services, so the engine must exist
    // for as long as they may run.
    engine.AddCommand(cmdname::PeriodicPoll, new PeriodicPollCommand(&engine));
    engine.AddCommand(cmdname::StopPoll, new StopPollCommand(&engine));
    engine.AddCommand(cmdname::DirectControlConfirm, new DirectControlConfirmCommand(services));
    engine.AddCommand(cmdname::UpgradeCommand, new UpgradeCommand(connection));
    engine.AddCommand(cmdname::WritePoints, new WritePointsCommand(services));
}

// Stateless: they reach the binding, the database and the codec through their accessors,
// so one instance of each serves the whole run.
void RegisterCommands(MyActiveObjectEngine &engine, ConnectionServices &connection)
{
    // Static because the commands go on using it after this function has returned; a plain local
    // would leave them with dangling references. It is built on the first call and reused by later
    // ones.
    static ProgramCommandServices services;
    RegisterCommands(engine, connection, services);
}

void RegisterCommands(MyActiveObjectEngine &engine)
{
    // Static for the same reason: ConnectionCommand stores a reference to it.
    static ProgramConnection program;
    RegisterCommands(engine, program);
}
