// The system root: every location the program uses for itself lies below the folder named
// by the environment variable SORVANE_ROOT (empty or unset means "/"). Tests point it at a
// temporary folder so nothing touches the real system. Reads the environment on each call;
// safe from any thread as long as nobody changes the environment meanwhile.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

std::filesystem::path SystemRoot();

// An absolute system path ("/var/lib/...") moved below the system root.
std::filesystem::path UnderRoot(std::string_view absolutePath);

// The default data folder, "<root>/var/lib/dravel/Telmora Sorvane 10/", ending with '/'.
std::string DefaultDataFolder();

// The folder of the running executable, ending with '/' ("./" when /proc cannot tell).
std::string ExecutableFolder();

}  // namespace platform
