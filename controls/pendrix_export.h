#pragma once
// Symbol visibility for the shared control package.
#if defined(PENDRIX_BUILD)
#define PENDRIX_API __attribute__((visibility("default")))
#else
#define PENDRIX_API
#endif
