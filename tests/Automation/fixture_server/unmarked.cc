// A shared library that is not a server: it carries no self-registration
// marker and exports none of the entry points.

extern "C" __attribute__((visibility("default"))) int ArboraUnmarkedAnswer() { return 42; }
