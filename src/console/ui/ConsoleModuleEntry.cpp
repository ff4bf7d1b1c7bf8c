// The console module's one export (app/ConsoleEntry.h): the console's windows for sorvane10.
#include "app/CSorvane10App.h"
#include "app/ConsoleEntry.h"
#include "console/ui/ConsoleStart.h"
#include "platform/Version.h"

namespace {

// These adapters turn the console's ExitCode into the plain int the entry table carries, and take
// the application by pointer, as the table's calls pass it.
int RunConsole(CSorvane10App* app) { return static_cast<int>(console::RunConsole(*app)); }

int RunRegexTester(CSorvane10App* app) { return static_cast<int>(console::RunRegexTester(*app)); }

void ShowDelayMessageBox(const char* text, const char* captionPrefix) { console::ShowDelayMessageBox(text, captionPrefix); }

// Besides the three calls, the table carries the program version and sizeof(CSorvane10App) as this
// module was built with them.
constexpr SorvaneConsoleEntry kEntry{platform::kProgramVersion, sizeof(CSorvane10App), RunConsole, RunRegexTester,
                                     ShowDelayMessageBox};

}  // namespace

// C linkage and default visibility export this name unmangled; the table is constexpr, so the
// returned pointer stays valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const SorvaneConsoleEntry* sorvane10_console_entry()
{
    return &kEntry;
}
