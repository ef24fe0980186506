#pragma once
// Plugs the pages of this folder into the main window's page table; the program entry
// calls it before the main window is built.
void InstallLogPages();
