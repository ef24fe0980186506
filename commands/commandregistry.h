#pragma once
// Creates the commands and registers them by name in the engine, in the order of the
// registry. The main window calls it once from its create handler, after the point
// database, the codec and the log database exist, and then gives the engine its
// FrameComm and busy display.
class MyActiveObjectEngine;
class ConnectionServices;
class CommandServices;

void RegisterCommands(MyActiveObjectEngine &engine, ConnectionServices &connection, CommandServices &services);
// The same with the program's own link services for the other commands.
void RegisterCommands(MyActiveObjectEngine &engine, ConnectionServices &connection);
// The same with the program's own link and database.
void RegisterCommands(MyActiveObjectEngine &engine);
