// Loading the console module (app/ConsoleEntry.h) from the program folder. The module stays
// loaded for the rest of the process: the GTK and GLib it brings cannot be unloaded, and what
// the console put into the application object (plug-ins, accounts, callbacks) may point into
// its code until shutdown. Main thread only.
#pragma once

#include <string>

#include "app/ConsoleEntry.h"
#include "platform/Result.h"

// The module's windows, or why they cannot be had: the loader's text (a missing module or a
// missing desktop library it needs), a module without the entry point, or one from another
// build.
[[nodiscard]] platform::Result<const SorvaneConsoleEntry*> LoadConsoleModule(const std::string& programFolder);
