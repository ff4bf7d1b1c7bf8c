/*
 * Loads plug-in shared objects from the program's "plugins" folder and keeps them open until
 * FreePlugins. LoadPlugins checks owner and write rights of the plug-in folder and the program
 * folder, then passes each ".so" file, in sorted path order, to LoadPlugin, logging any refusal
 * and going on with the next file. LoadPlugin repeats the folder checks, checks the file, opens it
 * with dlopen, fetches its record through GetTemplatePluginInfo and keeps it only when CheckRecord
 * passes; every refusal after dlopen closes the module again. m_loaded and m_nLoaded are changed
 * together, in LoadPlugin and FreePlugins.
 */
#include "plugins/CPluginManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "logging/CLogging.h"
#include "util/Text.h"

namespace {

// Code run from these files runs with the program's rights: only root or the user the program
// runs as may own them, and nobody else may be able to change them.
platform::Result<void> CheckOnlyTrustedMayWrite(const struct stat& status, const std::string& what)
{
    // The owner must be uid 0 or the effective uid; any other owner is a permanent refusal.
    if (status.st_uid != 0 && status.st_uid != ::geteuid())
        return platform::PermanentFailure(what + " is owned by user " + std::to_string(status.st_uid) +
                                          ", neither root nor the user the program runs as");
    // Either write bit for group or others refuses, whoever the owner is.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return platform::PermanentFailure(what + " may be written by others than its owner");
    return {};
}

platform::Result<void> CheckFolder(const std::filesystem::path& folder, const std::string& what)
{
    struct stat status {};
    // A folder that cannot be stat'ed now may be reachable later, so this failure is Temporary; a
    // wrong type or owner is Permanent.
    if (::stat(folder.c_str(), &status) != 0)
        return platform::TemporaryFailure(what + ": " + std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        return platform::PermanentFailure(what + " is not a folder");
    return CheckOnlyTrustedMayWrite(status, what);
}

// The plug-in folder and the program folder above it: whoever may rename entries in either
// could put another file in the plug-in's place.
platform::Result<void> CheckPluginFolders(const std::filesystem::path& folder)
{
    if (auto checked = CheckFolder(folder, "the folder"); !checked)
        return checked;
    // The program folder is checked only after the plug-in folder passes; the first failure is the
    // one returned.
    return CheckFolder(folder.parent_path(), "the program folder " + folder.parent_path().string());
}

std::vector<std::filesystem::path> PluginFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error_code constructor, a folder that cannot be opened gives an empty list instead
    // of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (util::EqualsNoCase(entry.path().extension().string(), ".so"))
            files.push_back(entry.path());
    // Sorted by path; since LoadPlugin puts each new plug-in first, for a.so and b.so Loaded()
    // then lists b.so before a.so.
    std::sort(files.begin(), files.end());
    return files;
}

platform::Result<void> CheckRecord(const TemplatePluginInfo* info)
{
    if (info == nullptr)
        return platform::PermanentFailure("GetTemplatePluginInfo returned null");
    // Nothing else in the record is looked at before its layout is known to be ours.
    if (info->interfaceVersion != SORVANE_PLUGIN_INTERFACE_VERSION)
        return platform::PermanentFailure("interface version " + std::to_string(info->interfaceVersion) + " is not " +
                                          std::to_string(SORVANE_PLUGIN_INTERFACE_VERSION));
    // strnlen stops at the array's size, so a name without a NUL is never read past its end; a
    // length equal to that size means no terminator.
    const size_t nameLength = ::strnlen(info->name, sizeof info->name);
    if (nameLength == sizeof info->name)
        return platform::PermanentFailure("the name is not terminated");
    // The name must also fit, with its NUL, into the settings table's 80-character name field,
    // which is where the limit of 79 comes from.
    if (nameLength == 0 || nameLength >= sizeof(_PLUGININFO::name))
        return platform::PermanentFailure("the name must have 1 to 79 characters");
    if (info->notify == nullptr || info->entry == nullptr)
        return platform::PermanentFailure("the notification or entry pointer is missing");
    // Only header and body plug-ins need the typed entry; any other type value passes without it.
    const bool typed = info->type == SORVANE_PLUGIN_TYPE_HEADER || info->type == SORVANE_PLUGIN_TYPE_BODY;
    if (typed && info->typedEntry == nullptr)
        return platform::PermanentFailure("the entry pointer of its type is missing");
    // The plug-in's own load check runs last, only for a record that passed every other check; any
    // non-zero result refuses it.
    if (info->loadCheck != nullptr && info->loadCheck() != 0)
        return platform::PermanentFailure("its load check refused");
    return {};
}

std::string DlError()
{
    // dlerror gives null when no error was recorded since its last call, hence the fallback text.
    const char* text = ::dlerror();
    return text != nullptr ? text : "unknown error";
}

}  // namespace

CPluginManager::~CPluginManager()
{
    FreePlugins();
}

bool CPluginManager::LoadPlugins(const std::string& programFolder, const CLogging& log)
{
    if (!m_loaded.empty())
        return false;
    // Plain string concatenation: programFolder must end with '/' for this to name its subfolder.
    const std::filesystem::path folder = programFolder + "plugins";
    std::error_code error;
    // A missing folder, or one whose existence cannot be checked, is not an error: nothing is
    // loaded and the call still returns true.
    if (!std::filesystem::exists(folder, error))
        return true;
    // A failed folder check is logged once and no file is loaded.
    if (auto checked = CheckPluginFolders(folder); !checked) {
        log.WriteOldLogEntry(LogLevelNormal, LogKindAdmin,
                             "sorvane LoadPlugins: " + folder.string() + ": " + checked.Error().text);
        return true;
    }
    for (const std::filesystem::path& file : PluginFiles(folder)) {
        if (auto loaded = LoadPlugin(file.string()); !loaded)
            log.WriteOldLogEntry(LogLevelNormal, LogKindAdmin,
                                 "sorvane LoadPlugins: " + file.string() + ": " + loaded.Error().text);
    }
    return true;
}

platform::Result<void> CPluginManager::LoadPlugin(const std::string& path)
{
    // Repeated here because LoadPlugin can be called on its own, for a file in any folder.
    if (auto folders = CheckPluginFolders(std::filesystem::path(path).parent_path()); !folders)
        return folders;
    struct stat status {};
    // stat follows links, so for a link the type, owner and mode checked are those of the file it
    // points to.
    if (::stat(path.c_str(), &status) != 0)
        return platform::TemporaryFailure(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return platform::PermanentFailure("not a regular file");
    if (auto checked = CheckOnlyTrustedMayWrite(status, "the file"); !checked)
        return checked;
    // Nobody but root or this user can swap the file between this check and the load.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return platform::PermanentFailure("dlopen: " + DlError());
    auto getInfo = reinterpret_cast<GetTemplatePluginInfoFunction>(::dlsym(module, "GetTemplatePluginInfo"));
    if (getInfo == nullptr) {
        // The dlerror text is taken before dlclose, which may replace it.
        const std::string reason = "no GetTemplatePluginInfo: " + DlError();
        ::dlclose(module);
        return platform::PermanentFailure(reason);
    }
    const TemplatePluginInfo* info = getInfo();
    if (auto checked = CheckRecord(info); !checked) {
        ::dlclose(module);
        return checked;
    }
    // Inserting at the front keeps the list newest first, so FindLoadedPlugin finds the latest of
    // two plug-ins with the same name.
    m_loaded.insert(m_loaded.begin(), LoadedPlugin{info, getInfo, module, path});
    m_nLoaded = static_cast<int>(m_loaded.size());
    return {};
}

void CPluginManager::FreePlugins()
{
    for (const LoadedPlugin& plugin : m_loaded) {
        // unload runs before dlclose, while the plug-in's code is still mapped.
        if (plugin.info->unload != nullptr)
            plugin.info->unload();
        ::dlclose(plugin.module);
    }
    m_loaded.clear();
    m_nLoaded = 0;
}

void CPluginManager::SetPluginActive(const std::string& name, int active)
{
    // Every entry with a matching name is set, not only the first.
    for (_PLUGININFO& entry : m_settings)
        if (util::EqualsNoCase(entry.name, name))
            entry.Active = active;
}

const LoadedPlugin* CPluginManager::FindLoadedPlugin(const std::string& name) const
{
    for (const LoadedPlugin& plugin : m_loaded)
        if (util::EqualsNoCase(plugin.info->name, name))
            return &plugin;
    return nullptr;
}
