// Loading a shared library that ships in the program folder (the crash reporter, the console
// module) and binding its exports. Failures come back as dlerror's text for the caller's log
// line. Main thread only: dlerror's text belongs to the thread and the last call.
#pragma once

#include <dlfcn.h>

#include <string>

#include "platform/Result.h"

// dlopen with every symbol bound at once (a missing symbol fails the load, not a later call)
// and kept local to the library.
[[nodiscard]] platform::Result<void*> OpenProgramLibrary(const std::string& path);

// The export `name` of `library` as a function pointer; null when the library has none.
template <class Function>
Function LibraryExport(void* library, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(library, name));
}

// The text of the last dl* failure of this thread.
std::string LastDlError();
