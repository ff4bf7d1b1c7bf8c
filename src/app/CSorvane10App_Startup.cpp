// Start-up of the application object: single instance, folders, crash reporter, start line
// and configuration, then the run mode.
#include "app/CSorvane10App.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <new>

#include "config/DataFolder.h"
#include "platform/StringIds.h"
#include "platform/SystemRoot.h"
#include "platform/StringTable.h"
#include "util/FormatText.h"

ExitCode CSorvane10App::InitInstance(const std::string& commandLine, const std::string& fullCommandLine)
{
    try {
        return Start(commandLine, fullCommandLine);
    } catch (const std::bad_alloc&) {
        // What ran out of memory has unwound and given its memory back: the line can be written.
        const std::string text = "out of memory: the run stopped";
        std::fprintf(stderr, "sorvane10: %s\n", text.c_str());
        Log(LogKindReceive, text);
        return ExitCode::StepFailed;
    }
}

ExitCode CSorvane10App::Start(const std::string& commandLine, const std::string& fullCommandLine)
{
    // A server that closes the connection must give a write error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    m_strProgramFolder = platform::ExecutableFolder();
    // The usage text does not depend on the configuration; asking for it changes nothing on disk.
    if (const RunMode asked = DecideRunMode(commandLine, false); asked.kind == RunModeKind::Usage)
        return ShowUsage(asked);
    ReadSystemFacts();
    if (const auto failed = SetUpDataFolder())
        return *failed;
    if (const auto refused = TakeInstanceLock())
        return *refused;
    BindCrashReporter();
    m_config.m_strArchiveFolder = m_strDataFolder + "Archives";
    m_config.m_strLogArchiveFolder = m_strDataFolder + "Archives";
    WriteStartLine(commandLine);
    LoadConfiguration();
    return Run(DecideRunMode(commandLine, m_bNoConfiguration != 0), fullCommandLine);
}

// Taken in the data folder before any work, so two runs never share a spool folder or a
// configuration file, and no other user can hold the lock.
std::optional<ExitCode> CSorvane10App::TakeInstanceLock()
{
    auto lock = platform::InstanceLock::Acquire(m_strDataFolder);
    if (!lock) {
        std::fprintf(stderr, "cannot take the single-instance lock: %s\n", lock.Error().text.c_str());
        return ExitCode::StartFailure;
    }
    switch (lock.Value().Role()) {
    case platform::InstanceRole::First:
        m_instanceLock.emplace(std::move(lock).Value());
        return std::nullopt;
    case platform::InstanceRole::Second:
        // Told while the second lock is held, so a third start meanwhile stays silent.
        Report(LogKindReceive, platform::LoadString(string_id::kAlreadyRunning));
        ShowAlreadyRunning(platform::LoadString(string_id::kAlreadyRunning));
        return ExitCode::AlreadyRunning;
    case platform::InstanceRole::Third:
        break;
    }
    return ExitCode::AlreadyRunning;
}

void CSorvane10App::MoveInstanceLock()
{
    auto lock = platform::InstanceLock::Acquire(m_strDataFolder);
    if (!lock) {
        Log(LogKindAdmin, "the single-instance lock stays in the old data folder: " + lock.Error().text);
        return;
    }
    if (lock.Value().Role() != platform::InstanceRole::First) {
        Log(LogKindAdmin, "the single-instance lock stays in the old data folder: another instance runs in " +
                              m_strDataFolder);
        return;
    }
    m_instanceLock.emplace(std::move(lock).Value());
}

std::optional<ExitCode> CSorvane10App::SetUpDataFolder()
{
    const auto stored = ReadStoredDataFolder();
    if (!stored) {
        std::fprintf(stderr, "sorvane10: the registry store cannot be read: %s\n", stored.Error().text.c_str());
        return ExitCode::StartFailure;
    }
    const std::string& storedFolder = stored.Value();
    const DataFolderChoice data = ChooseDataFolder(storedFolder);
    CUtility::InstallEventSource(m_eventLog, m_strProgramFolder + "sorvane10", 1);
    const auto prepared = PrepareDataFolder(data.folder);
    if (!prepared) {
        std::fprintf(stderr, "sorvane10: %s\n", prepared.Error().text.c_str());
        return ExitCode::StartFailure;
    }
    m_strDataFolder = data.folder;
    m_config.m_strDataFolder = data.folder;
    ApplyConfiguration();
    m_logging.WriteOldLogEntry(LogLevelDetail, LogKindReceive,
                               FormatText(" Get registry special folder %s", storedFolder.c_str()));
    // The registry named no usable folder: the default one was taken (and created when missing).
    if (data.folder != storedFolder && data.folder != storedFolder + "/")
        m_logging.WriteOldLogEntry(LogLevelDetail, LogKindReceive,
                                   FormatText(" Create special folder %s", data.folder.c_str()));
    if (!data.refusedValue.empty())
        Log(LogKindReceive, FormatText("data folder \"%s\" of the registry value %s is not an absolute path; using %s",
                                       data.refusedValue.c_str(), kDataFolderValueName, data.folder.c_str()));
    return std::nullopt;
}

void CSorvane10App::BindCrashReporter()
{
    const auto loaded = m_crashReporter.Load(m_strProgramFolder);
    if (!loaded) {
        Log(LogKindReceive,
            FormatText("Failed to load %s, Error:%s", CrashReporter::kFileName, loaded.Error().text.c_str()));
        return;
    }
    const std::string reportFolder = m_strDataFolder + "Logs";
    if (m_crashReporter.Bind(reportFolder))
        Log(LogKindReceive, FormatText("%s, loaded set to %s", CrashReporter::kFileName, reportFolder.c_str()));
}

void CSorvane10App::WriteStartLine(const std::string& commandLine)
{
    const std::string line = FormatText("\n\n Starting sorvane %s on %s(%s) - (%s) with %s", m_strTitle.c_str(),
                                        m_strComputerName.c_str(), m_strWindowsVersion.c_str(), "",
                                        commandLine.c_str());
    Log(LogKindReceive, line);
    Log(LogKindSend, line);
}

namespace {

// Anything at the path, a link whose target is missing included: that is a configuration file
// that cannot be read, never a missing one.
bool IsPresent(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

std::string CSorvane10App::UnusableConfigurationText(const std::string& file) const
{
    if (m_config.m_loadFailure != CMasterConfig::LoadFailure::Unparsable)
        return file + " cannot be read: " + m_config.m_strLoadError;
    return file + " cannot be parsed (" + m_config.m_strLoadError + ")";
}

void CSorvane10App::LoadConfiguration()
{
    const CMasterConfig::FileContext files{m_logging, m_strProgramFolder, m_clock};
    if (IsPresent(m_strDataFolder + "TelmoraSorvane.xml"))
        LoadMainFile(files);
    else
        LoadWithoutMainFile(files);
}

void CSorvane10App::LoadMainFile(const CMasterConfig::FileContext& files)
{
    m_bNoConfiguration = 0;
    m_config.m_pluginManager.LoadPlugins(m_strProgramFolder, m_logging);
    m_config.ReadMasterXml("", files);
    ApplyConfiguration();
    m_config.LoadSpamListsXML("", files);
    m_config.ReadRSSXML("", files);
    if (m_config.m_bLoaded)
        return;
    // The reader has logged why it failed. Only a file that could not be parsed is put aside;
    // one that could not be read (rights, I/O) may be fine and stays where it is.
    const std::string mainFile = "the configuration file " + m_strDataFolder + "TelmoraSorvane.xml";
    m_unusableConfiguration = UnusableConfigurationText(mainFile);
    if (m_config.m_loadFailure != CMasterConfig::LoadFailure::Unparsable)
        return;
    const auto moved = m_config.BackupUnparsableMasterXml(files);
    if (moved) {
        m_strConfigBackup = moved.Value();
        Log(LogKindReceive, "the main configuration file could not be parsed and was moved to " + moved.Value());
        *m_unusableConfiguration += "; it was moved to " + moved.Value();
    } else {
        Log(LogKindReceive, "the main configuration file could not be parsed and could not be moved aside: " +
                                moved.Error().text);
        *m_unusableConfiguration += "; it could not be moved aside: " + moved.Error().text;
    }
}

void CSorvane10App::LoadWithoutMainFile(const CMasterConfig::FileContext& files)
{
    if (m_config.AccessDatabase.empty())
        m_config.AccessDatabase = m_strDataFolder + "sorvane.db";
    const std::string legacyFile = m_strProgramFolder + "zanticfg.xml";
    if (IsPresent(legacyFile)) {
        m_bNoConfiguration = 0;
        m_config.ReadMasterXmlOld(legacyFile, files);
        // Run with the defaults instead, the run would receive and deliver nothing and say so
        // nowhere. The file is the admin's, in the program folder: it is never moved.
        if (!m_config.m_bLoaded)
            m_unusableConfiguration = UnusableConfigurationText("the legacy configuration file " + legacyFile);
    }
    ApplyConfiguration();
    // The feed list stands on its own: unread, a console save would write an empty list over it.
    m_config.ReadRSSXML("", files);
}
