// Test data for scripts/check-layers.sh: an include from one page folder into the other.
#include "pages/common/pagehelpers.h"
#include "pages/status/factory.h"
