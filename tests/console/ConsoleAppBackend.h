// An application object on a temporary data folder with the console backend over it, for page
// tests that run the real engine, logs and archiving.
#pragma once

#include "ConsoleApp.h"
#include "ConsoleFakes.h"
#include "console/backend/AppBackend.h"

namespace consoletest {

struct ConsoleAppBackend : ConsoleApp {
    console::AppBackend backend{app};
};

}  // namespace consoletest
