#pragma once
// The application's main form: the window that takes the messages libraries send to "the
// main form" (link status and progress from the communications library). The program
// names it once its main window exists and clears it before that window goes away.
#include "platform_export.h"

class QObject;

namespace platform {

PLATFORM_API void SetMainForm(QObject *form);
// The main form, or null when none is set or it has been destroyed.
PLATFORM_API QObject *MainForm();

} // namespace platform
