/*
 * Opens the console module from the program folder, looks up and calls its exported entry
 * function, and accepts the returned table only when its version and application-object size match
 * this build; every failure comes back as a Result error.
 */
#include "app/ConsoleModule.h"

#include "app/CSorvane10App.h"
#include "app/ProgramLibrary.h"
#include "platform/Version.h"

platform::Result<const SorvaneConsoleEntry*> LoadConsoleModule(const std::string& programFolder)
{
    const std::string path = programFolder + kConsoleModuleFile;
    auto library = OpenProgramLibrary(path);
    // The loader's own error is returned unchanged.
    if (!library)
        return library.Error();
    const auto entryPoint = LibraryExport<SorvaneConsoleEntryFunction>(library.Value(), kConsoleEntrySymbol);
    if (entryPoint == nullptr)
        return platform::PermanentFailure(path + ": no entry point " + kConsoleEntrySymbol);
    const SorvaneConsoleEntry* entry = entryPoint();
    // The module reads the application object with its own copy of the class.
    if (std::string(entry->programVersion) != platform::kProgramVersion || entry->applicationSize != sizeof(CSorvane10App))
        return platform::PermanentFailure(path + " belongs to another build of sorvane10 (version " + entry->programVersion + ")");
    return entry;
}
