// The console's import offer at a first start: reads a configuration from a folder the user
// chose, the legacy file "zanticfg.xml" first, else "TelmoraSorvane.xml" with its spam lists
// and RSS list. Imported settings stay in memory and are marked modified; the save writes them
// into the data folder. Main thread only.
#pragma once

#include <string>

#include "platform/Result.h"

class CSorvane10App;

namespace console {

// Fails with string 158 (both paths) when the folder holds neither file; the caller logs and
// shows it.
[[nodiscard]] platform::Result<void> ImportConfiguration(CSorvane10App& app, std::string folder);

// Where the folder browser of the import starts: the data folder cut before
// "Telmora Sorvane 10", empty when it does not hold that name.
std::string ImportStartFolder(const std::string& dataFolder);

}  // namespace console
