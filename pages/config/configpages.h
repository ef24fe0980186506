#pragma once
// Plugs the Global, Streams, Inputs-DRY, Inputs-WET, Outputs and Ports pages into the main
// window: their frame factories by page index, and the main window as the pages' host
// (stream count display, connected state, time-token conversions). Called once before the
// main window is built.
void InstallConfigPages();
