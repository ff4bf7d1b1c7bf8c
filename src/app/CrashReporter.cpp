#include "app/CrashReporter.h"

#include <dlfcn.h>

namespace {

std::string LastDlError()
{
    const char* text = ::dlerror();
    return text != nullptr ? text : "unknown error";
}

template <class Function>
Function BindExport(void* module, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(module, name));
}

}  // namespace

CrashReporter::~CrashReporter() { (void)Release(); }

platform::Result<void> CrashReporter::Load(const std::string& programFolder)
{
    if (m_module != nullptr)
        return {};
    const std::string path = programFolder + kFileName;
    m_module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_module == nullptr)
        return platform::PermanentFailure(LastDlError());
    NoteDebugOutput("telmora crashreporter installed");
    return {};
}

bool CrashReporter::Bind(const std::string& reportFolder)
{
    if (m_module == nullptr)
        return false;
    m_pfnSetEXCPTHDLRFlags = BindExport<SetFlagsFunction>(m_module, "SetEXCPTHDLRFlags");
    m_pfnGetEXCPTHDLRFlags = BindExport<GetFlagsFunction>(m_module, "GetEXCPTHDLRFlags");
    m_pfnSetEXCPTHDLRDirectory = BindExport<SetDirectoryFunction>(m_module, "SetEXCPTHDLRDirectory");
    if (m_pfnSetEXCPTHDLRFlags == nullptr || m_pfnGetEXCPTHDLRFlags == nullptr || m_pfnSetEXCPTHDLRDirectory == nullptr)
        return false;
    m_pfnSetEXCPTHDLRFlags(kFlags);
    m_pfnSetEXCPTHDLRDirectory(reportFolder.c_str());
    return true;
}

platform::Result<void> CrashReporter::Release()
{
    if (m_module == nullptr)
        return {};
    void* module = m_module;
    m_module = nullptr;
    m_pfnSetEXCPTHDLRFlags = nullptr;
    m_pfnGetEXCPTHDLRFlags = nullptr;
    m_pfnSetEXCPTHDLRDirectory = nullptr;
    if (::dlclose(module) != 0)
        return platform::PermanentFailure(LastDlError());
    NoteDebugOutput("telmora crashreporter uninstalled");
    return {};
}

void CrashReporter::NoteDebugOutput(const char* text) const
{
    if (m_log != nullptr)
        m_log->WriteOldLogEntry(LogLevelDetail, LogKindReceive, text);
}
