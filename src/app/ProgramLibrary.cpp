/*
 * Wraps dlopen and dlerror so that a failed load returns dlerror's text, or a fixed text when
 * dlerror has none.
 */
#include "app/ProgramLibrary.h"

platform::Result<void*> OpenProgramLibrary(const std::string& path)
{
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return platform::PermanentFailure(LastDlError());
    return library;
}

std::string LastDlError()
{
    const char* text = ::dlerror();
    return text != nullptr ? text : "unknown error";
}
