#pragma once
// Registers the Maintenance page's frame factory with the main window's page table.
void InstallMaintenancePage();
