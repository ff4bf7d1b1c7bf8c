/*
 * Loads the crash-reporter library, binds its three exports and unloads it again. Load must
 * succeed before Bind can do anything. Release clears the handle and every bound pointer before it
 * calls dlclose, so no pointer into the unloaded library is left behind, even when dlclose fails.
 */
#include "app/CrashReporter.h"

#include "app/ProgramLibrary.h"

// The destructor drops Release's result, because a failed dlclose cannot be reported from here.
CrashReporter::~CrashReporter() { (void)Release(); }

platform::Result<void> CrashReporter::Load(const std::string& programFolder)
{
    // A second Load keeps the library that is already open and reports success.
    if (m_module != nullptr)
        return {};
    auto library = OpenProgramLibrary(programFolder + kFileName);
    if (!library)
        return library.Error();
    m_module = library.Value();
    return {};
}

bool CrashReporter::Bind(const std::string& reportFolder)
{
    if (m_module == nullptr)
        return false;
    m_pfnSetEXCPTHDLRFlags = LibraryExport<SetFlagsFunction>(m_module, "SetEXCPTHDLRFlags");
    m_pfnGetEXCPTHDLRFlags = LibraryExport<GetFlagsFunction>(m_module, "GetEXCPTHDLRFlags");
    m_pfnSetEXCPTHDLRDirectory = LibraryExport<SetDirectoryFunction>(m_module, "SetEXCPTHDLRDirectory");
    // All three exports are looked up before any is called, so a library that lacks one gets
    // neither the flags nor the folder.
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
    return {};
}
