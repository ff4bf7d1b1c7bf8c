// An application object on a temporary data folder, for console tests that run on the program's
// own configuration and logs.
#pragma once

#include "app/CSorvane10App.h"
#include "testsupport/TempDir.h"

namespace consoletest {

struct ConsoleApp {
    ConsoleApp() : app(data.Path().string()) { app.ApplyConfiguration(); }
    testsupport::TempDir data;
    CSorvane10App app;
};

}  // namespace consoletest
