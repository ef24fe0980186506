#pragma once
#include <QStringList>

#include "platform_export.h"

namespace platform {

// Starts the running program's own executable again as a detached process; the caller
// then ends the current instance. Returns false when the new process could not start.
PLATFORM_API bool RestartSelf(const QStringList &arguments = {});

// The command a restart runs (empty program = the running executable); tests replace it.
PLATFORM_API void SetRestartProgram(const QString &program);

} // namespace platform
