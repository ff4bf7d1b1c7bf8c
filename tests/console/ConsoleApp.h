// An application object on a temporary data folder, for console tests that run on the program's
// own configuration and logs.
#pragma once

#include <cstdlib>

#include "app/CSorvane10App.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace consoletest {

struct ConsoleApp {
    ConsoleApp() : app(data.Path().string()) { app.ApplyConfiguration(); }
    // The console reads and writes the registry store below the system root: a test that chose
    // no root of its own gets a temporary one, never the machine's /etc.
    testsupport::TempDir root;
    testsupport::ScopedEnv rootVariable{"SORVANE_ROOT",
                                        std::getenv("SORVANE_ROOT") ? std::getenv("SORVANE_ROOT") : root.Path().c_str()};
    testsupport::TempDir data;
    CSorvane10App app;
};

}  // namespace consoletest
