// The entry point of the console module: the one symbol libsorvane10-console.so exports, and
// the table of windows it hands back. sorvane10 itself links no desktop library; the console,
// the set-up wizard, the regular-expression tester and the self-closing box of a second
// instance live in the module, which ConsoleModule loads from the program folder only when a
// window is to open. The module's windows run on the main thread.
//
// Why the module brings its own copy of the program's libraries: it links the console
// libraries and, below them, the static libraries of app and the layers under it (built
// position independent), and hides all of them (--exclude-libs): its only dynamic export is
// this entry point, and sorvane10 exports none of the program's own symbols. So neither half
// can bind to the other's functions or data, and each runs its own copy of the code. The state both halves must share
// is handed across the entry point: the application object, which owns the configuration, the
// log writer, the statistics database, the crash-reporter binding, the plug-ins and the
// single-instance lock. What else the libraries keep for the whole process is constant (the
// string table) or may well exist twice (the unique-name generator, each seeded from the
// kernel; the once-guards of OpenSSL and libcurl, whose own initialisation counts its
// callers). The other way round - sorvane10 exporting its symbols for the module to bind to -
// would load every global of the shared libraries twice under one name, which AddressSanitizer
// rejects as an ODR violation, and would tie the module to the executable's link map.
//
// The module reads the application object with its own copy of the class, so the two must
// come from the same build: the entry names the program version and the object's size, and
// the loader refuses a module that differs.
#pragma once

#include <cstddef>

class CSorvane10App;

extern "C" {

// Results are exit codes (app/ExitCode.h).
struct SorvaneConsoleEntry {
    const char* programVersion;
    std::size_t applicationSize;
    // The console for "/admin" and a first start; it returns when its frame closes.
    int (*runConsole)(CSorvane10App* app);
    // The regular-expression tester, modal.
    int (*runRegexTester)(CSorvane10App* app);
    // The self-closing information box: text and caption prefix.
    void (*showDelayMessageBox)(const char* text, const char* captionPrefix);
};

using SorvaneConsoleEntryFunction = const SorvaneConsoleEntry* (*)();

}  // extern "C"

inline constexpr const char* kConsoleModuleFile = "libsorvane10-console.so";
inline constexpr const char* kConsoleEntrySymbol = "sorvane10_console_entry";
