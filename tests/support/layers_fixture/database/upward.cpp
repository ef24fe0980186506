// Test data for scripts/check-layers.sh: one include down the layers, one up.
#include "database/dbpoint.h"
#include "platform/paths.h"
#include "shell/statemgr.h"
