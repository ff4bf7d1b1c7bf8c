// The library's four exports (C linkage, the names the host binds by) and the static object
// whose construction at load installs the crash handler and whose destruction at unload puts
// the previous handlers back.
#include <cstdint>
#include <string>

#include "crashreport/CrashHandler.h"
#include "crashreport/CrashState.h"
#include "crashreport/SymbolHelper.h"
#include "platform/RegistryStore.h"
#include "platform/SystemRoot.h"

#define CRASHREPORT_EXPORT extern "C" __attribute__((visibility("default")))

CRASHREPORT_EXPORT int SetEXCPTHDLRFlags(std::uint32_t flags)
{
    crashreport::State().flags.store(flags);
    return 1;
}

CRASHREPORT_EXPORT std::uint32_t GetEXCPTHDLRFlags() { return crashreport::State().flags.load(); }

CRASHREPORT_EXPORT int SetEXCPTHDLRDirectory(const char* path)
{
    crashreport::SetReportDirectory(path);
    return 1;
}

// The library's own buffer: the caller must not free it and reads it only while it is loaded.
CRASHREPORT_EXPORT const char* GetEXCPTHDLRDirectory() { return crashreport::State().directory; }

namespace crashreport {

namespace {

// The per-host override: key "SOFTWARE\dravel\Crashreporter\<executable name>", value "Flags".
// A missing or unreadable store leaves the default.
void ReadHostFlags()
{
    const std::string key = std::string("SOFTWARE\\dravel\\Crashreporter\\") + State().executableName;
    const auto value = platform::RegistryStore().ReadValue(key, "Flags");
    if (!value.Ok() || !value.Value().has_value())
        return;
    if (const auto* flags = std::get_if<std::uint32_t>(&*value.Value()))
        State().flags.store(*flags);
}

class Installation {
public:
    Installation()
    {
        CaptureProcessFacts();
        // Reports go to the program's Logs folder unless the host names another: never to a
        // shared temporary folder, where other users could read or pre-create them.
        SetReportDirectory((platform::DefaultDataFolder() + "Logs").c_str());
        ReadHostFlags();
        LocateSymbolHelper();
        InstallCrashHandler();
    }
    ~Installation() { UninstallCrashHandler(); }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;
};

const Installation g_installation;

}  // namespace

}  // namespace crashreport
