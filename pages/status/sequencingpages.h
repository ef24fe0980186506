#pragma once
// Plugs the sequencer and timers pages into the main window's frame registry; the program
// entry calls it before it builds the main window.
void InstallSequencingPages();
