#pragma once
// Folders the program works in.
#include <QString>

#include "platform_export.h"

namespace platform {

// The per-user application-data folder (XDG data home), created when missing.
PLATFORM_API QString AppDataFolder();
// The same folder as an absolute path once it exists; empty when it could not be made.
PLATFORM_API QString ExistingAppDataFolder();
// The folder of the running executable.
PLATFORM_API QString ExecutableFolder();
// Absolute path of a file inside the application-data folder.
PLATFORM_API QString DataFile(const QString &name);

} // namespace platform
