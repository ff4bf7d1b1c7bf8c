// A console module of another build of sorvane10: its entry point names another version and
// has no windows, which sorvane10 must never call.
#include "app/ConsoleEntry.h"

namespace {
constexpr SorvaneConsoleEntry kEntry{"0.0.0.1", 0, nullptr, nullptr, nullptr};
}

extern "C" __attribute__((visibility("default"))) const SorvaneConsoleEntry* sorvane10_console_entry() { return &kEntry; }
