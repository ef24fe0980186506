#pragma once
// How the status pages plug into the main window: their frame factories by page index.
// Called once by the program entry, before the main window is built.
void InstallStatusPages();
