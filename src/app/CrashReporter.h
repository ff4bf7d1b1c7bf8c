// CrashReporter: the binding to the crash-reporter library "libTelmoraErrorReporting.so" beside
// the executable. Loading the library installs its signal handlers; Bind then sets its flags
// word and its report folder through its three exports. Release unloads it, which puts the
// handlers that were in place before back. Loading and unloading are noted at level 4 in the
// receive log ("telmora crashreporter installed" / "uninstalled"); failures are returned as
// text for the caller's log line. Owner of the library handle; main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "logging/CLogging.h"
#include "platform/Result.h"

class CrashReporter {
public:
    static constexpr const char* kFileName = "libTelmoraErrorReporting.so";
    // Every report kind on, except the one the program leaves off.
    static constexpr std::uint32_t kFlags = 0xFF7F;

    // `log` (may be null) receives the level-4 lines; it must outlive this object.
    explicit CrashReporter(const CLogging* log = nullptr) : m_log(log) {}
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;
    ~CrashReporter();

    // Loads the library from `programFolder` (ending with '/'); the failure text is dlerror's.
    [[nodiscard]] platform::Result<void> Load(const std::string& programFolder);
    // True when all three exports were found; then the flags and `reportFolder` were handed
    // over. A library without them stays loaded with its own defaults.
    bool Bind(const std::string& reportFolder);
    bool IsLoaded() const { return m_module != nullptr; }
    // Unloads the library; the failure text is dlerror's. Nothing to do counts as success.
    [[nodiscard]] platform::Result<void> Release();

private:
    using SetFlagsFunction = int (*)(std::uint32_t);
    using GetFlagsFunction = std::uint32_t (*)();
    using SetDirectoryFunction = int (*)(const char*);

    void NoteDebugOutput(const char* text) const;

    const CLogging* m_log;
    void* m_module = nullptr;
    SetFlagsFunction m_pfnSetEXCPTHDLRFlags = nullptr;
    GetFlagsFunction m_pfnGetEXCPTHDLRFlags = nullptr;
    SetDirectoryFunction m_pfnSetEXCPTHDLRDirectory = nullptr;
};
