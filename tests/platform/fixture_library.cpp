// A small library for the loader tests; built twice, once without Second.
extern "C" __attribute__((visibility("default"))) int First() { return 1; }
#ifndef WITHOUT_SECOND
extern "C" __attribute__((visibility("default"))) int Second() { return 2; }
#endif
