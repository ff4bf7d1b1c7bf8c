/*
 * Runs one update cycle against a server the caller has already connected. DownloadList fetches
 * the list and its signature into the working folder and verifies the signature. CheckForUpdates
 * then refuses a list signed before the newest one accepted, reads the entries into m_arrUpdates
 * and marks those already current against m_updateInfoList. DownloadUpdates fetches each entry
 * whose bNeeded is 1 under a per-package time bound and rate floor and sets its strStatus to
 * "Downloaded", which is what InstallUpdates selects on. The registry holds the last check time
 * and the newest accepted signing time, and CompleteUpdateCheck and ClearWorkingFolder tidy the
 * working folder afterwards.
 */
#include "update/CUpdater.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <system_error>

#include "platform/DurableFile.h"
#include "platform/LogLine.h"
#include "platform/RegistryValue.h"
#include "update/ListSigningTime.h"
#include "update/LocalComponents.h"
#include "update/UpdateList.h"
#include "update/UpdateSignature.h"
#include "util/CIniFile.h"
#include "util/DurationText.h"
#include "util/Text.h"

namespace update {

namespace {

// GetLastUpdateTime reads this registry value and StoreLastUpdateTime writes it, through the same
// registry object that holds the signing time.
constexpr const char* kLastCheckValue = "6";
// The signing time of the newest update list accepted so far, as the list gives it.
constexpr const char* kListSignedValue = "UpdateListSigned";

// Built in the constructor's initializer list, so these limits are in place before the first
// download; all values come straight from the settings.
net::HttpDownloadOptions ClientOptions(const UpdateSettings& settings)
{
    net::HttpDownloadOptions options;
    options.connectTimeout = settings.connectTimeout;
    // Every download of the updater runs within a time budget; this bounds one outside any.
    options.totalTimeout = settings.serverTimeout;
    options.maxBodyBytes = settings.maxDownloadBytes;
    return options;
}

// The listed size of a package, within what a download may bring at all. A size the list
// does not give counts as the most a download may bring: such a package is bounded by the
// minimum rate and the byte cap, not cut after the grace time alone.
double ListedSize(const tagINFOVERSION& entry, const UpdateSettings& settings)
{
    // A NaN, infinite, zero or negative size counts as missing; any other size is clamped, e.g. a
    // listed 5e9 bytes with a 1e9 cap gives 1e9.
    if (!std::isfinite(entry.dSize) || entry.dSize <= 0)
        return static_cast<double>(settings.maxDownloadBytes);
    return std::min(entry.dSize, static_cast<double>(settings.maxDownloadBytes));
}

// A package may take its listed size at the size rate, plus the grace time, in all.
std::chrono::milliseconds PackageTimeBound(const tagINFOVERSION& entry, const UpdateSettings& settings)
{
    // A size rate of 0 is raised to 1 byte a second, so the division below never divides by zero.
    const double rate = static_cast<double>(std::max<std::uint64_t>(settings.sizeRate, 1));
    // Example: 2,000,000 bytes at 100,000 bytes a second gives 20,000 ms plus sizeGrace; the
    // product with 1000 is taken in double, so large sizes cannot overflow before the cast.
    return settings.sizeGrace + std::chrono::milliseconds(static_cast<std::int64_t>(ListedSize(entry, settings) * 1000 / rate));
}

// A separator is added only when missing, so a folder given with or without it yields exactly one;
// an empty folder stays empty.
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The installed name of an entry: the part after its last '\' (the list's folder separator).
std::string BareNameOf(const tagINFOVERSION& entry)
{
    const size_t slash = entry.strFileName.rfind('\\');
    // A name without '\' is returned whole; a name ending in '\' gives an empty name.
    return slash == std::string::npos ? entry.strFileName : entry.strFileName.substr(slash + 1);
}

std::string BaseNameOf(const std::string& name)
{
    // Cuts at the last dot, so "a.b.exe" gives "a.b"; a name without a dot stays as it is, and
    // ".cfg" becomes empty.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

EntryState EntryStateOf(InstallState state)
{
    switch (state) {
    case InstallState::Installed: return EntryState::Installed;
    case InstallState::NotPermitted: return EntryState::NotPermitted;
    case InstallState::Refused: return EntryState::Refused;
    // Failed and any value outside the listed cases fall through to InstallFailed.
    case InstallState::Failed: break;
    }
    return EntryState::InstallFailed;
}

}  // namespace

const char* ToString(EntryState state)
{
    switch (state) {
    case EntryState::Downloaded: return "downloaded";
    case EntryState::DownloadFailed: return "not downloaded";
    case EntryState::Installed: return "installed";
    case EntryState::NotPermitted: return "available, not installed";
    case EntryState::Refused: return "refused";
    case EntryState::InstallFailed: return "not installed";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "?";
}

// m_internet is declared before the private members, so it is built first, from the settings
// parameter before that parameter is moved into m_settings; reordering the declarations would hand
// ClientOptions a moved-from object. The log and the clock are kept by reference and must outlive
// the updater.
CUpdater::CUpdater(std::filesystem::path programFolder, std::string programVersion, UpdateSettings settings,
                   const CLogging& log, CRegistry registry, const platform::IClock& clock)
    : m_internet(ClientOptions(settings), &log),
      m_programFolder(std::move(programFolder)),
      m_programVersion(std::move(programVersion)),
      m_settings(std::move(settings)),
      m_log(log),
      m_registry(std::move(registry)),
      m_clock(clock)
{
}

// Every updater log line goes through here with the same level and the kind LogKindUpdate.
void CUpdater::Log(const std::string& text) const { m_log.WriteOldLogEntry(1, LogKindUpdate, text); }

void CUpdater::AddLocalComponents()
{
    std::vector<tagINFOVERSION> components = LocalComponents(m_programFolder, m_programVersion);
    // Entries are appended and never replaced, so the list grows by the components found on each
    // call.
    m_updateInfoList.insert(m_updateInfoList.end(), components.begin(), components.end());
}

platform::Result<void> CUpdater::MakeWorkingFolder() const
{
    std::error_code error;
    // create_directories reports no error when the folder already exists, so repeated calls do no
    // harm; the error_code overload keeps it from throwing.
    std::filesystem::create_directories(WorkingFolder(), error);
    if (error)
        return platform::IoFailure("mkdir", WorkingFolder(), error.value());
    return {};
}

platform::Result<std::string> CUpdater::DownloadList()
{
    // The folder must exist before the two downloads write into it.
    if (auto made = MakeWorkingFolder(); !made)
        return made.Error();
    const std::filesystem::path list = WorkingFolder() / kUpdateListName;
    // The signature uses the list's name plus kSignatureSuffix, both on the server and locally.
    const std::filesystem::path signature = WorkingFolder() / (std::string(kUpdateListName) + kSignatureSuffix);
    const std::string object = m_settings.listFolder + kUpdateListName;
    // The list is fetched before its signature. The first failing download ends the method with
    // its own error and leaves anything already written in the working folder.
    for (const auto& [from, to] : {std::pair{object, list}, std::pair{object + kSignatureSuffix, signature}})
        if (auto fetched = m_internet.DownloadFile(from, to); !fetched)
            return fetched.Error();
    auto content = platform::ReadFileIfExists(list);
    auto signed_ = platform::ReadFileIfExists(signature);
    // Both a read error and a file absent after the download are reported as temporary failures. A
    // signature that does not verify is a permanent failure instead.
    if (!content || !content.Value() || !signed_ || !signed_.Value())
        return platform::TemporaryFailure("the downloaded update list cannot be read");
    if (auto verified = VerifyListSignature(*content.Value(), *signed_.Value(), m_settings.publicKeyPem); !verified)
        return platform::PermanentFailure(verified.Error().text);
    // The local path of the list, which CheckForUpdates loads.
    return list.string();
}

platform::Result<int> CUpdater::CheckForUpdates()
{
    // Emptied first, so that a failed check leaves no entries from an earlier list for
    // DownloadUpdates to act on.
    m_arrUpdates.clear();
    auto list = DownloadList();
    if (!list)
        return list.Error();
    CIniFile file;
    file.Load(list.Value());
    // The signing time is checked before any entry is read, so a refused list never reaches
    // m_arrUpdates.
    if (auto fresh = AcceptSigningTime(file); !fresh)
        return fresh.Error();
    m_arrUpdates = ReadUpdateList(file, [this](const std::string& text) { Log(text); });
    // Entries matching a local component are marked first, so the count covers only those still to
    // download.
    MarkCurrentEntries(m_arrUpdates, m_updateInfoList);
    return CountNeeded(m_arrUpdates);
}

// A signed list proves only that the maker signed it once: an old list and its packages served
// again would bring back an old version. A list signed before the newest one accepted is
// therefore refused. A newer list may still name an older version: that is the maker's choice.
platform::Result<void> CUpdater::AcceptSigningTime(const CIniFile& list) const
{
    // A missing or malformed Signed value refuses the list outright.
    const auto signedAt = ListSigningTime(list);
    if (!signedAt)
        return platform::PermanentFailure(signedAt.Error().text);
    // The trimmed raw text is what gets stored, so the next check parses exactly what this list
    // carried.
    const std::string signedText = util::Trim(list.GetValue("UPDATES", "Signed"));
    std::vector<std::uint8_t> stored;
    std::optional<platform::TimePoint> accepted;
    std::string acceptedText;
    // A missing stored value, or one that does not parse, leaves accepted empty, so this list is
    // accepted and its time is written.
    if (m_registry.ReadValue(kListSignedValue, stored)) {
        acceptedText.assign(stored.begin(), stored.end());
        if (auto time = ParseSigningTime(acceptedText))
            accepted = time.Value();
    }
    // Only a strictly older list is refused; a list signed at the same second as the stored time
    // passes.
    if (accepted && signedAt.Value() < *accepted)
        return platform::PermanentFailure("update list refused: signed at " + signedText +
                                          ", before the list accepted earlier (signed at " + acceptedText + ")");
    // The store is written only when there is none or the time moves forward. If the stored time
    // is T1 and the list has a later T2, T2 is written; an equal time leaves the store alone. A
    // failed write is logged and the list is still accepted.
    if ((!accepted || signedAt.Value() > *accepted) && !m_registry.WriteTextValue(kListSignedValue, signedText))
        Log("The signing time " + signedText + " of the update list cannot be stored.");
    return {};
}

std::filesystem::path CUpdater::LocalFileOf(const tagINFOVERSION& entry) const
{
    const std::string name = BareNameOf(entry);
    // A package (bPackage 1) is stored as its base name plus ".zip", e.g. "bin\tool.exe" becomes
    // "tool.zip"; any other entry keeps its bare name.
    return WorkingFolder() / (entry.bPackage == 1 ? BaseNameOf(name) + ".zip" : name);
}

std::string CUpdater::ObjectPathOf(const tagINFOVERSION& entry) const
{
    const std::string name = BareNameOf(entry);
    if (entry.bPackage == 1) {
        // For a package, strServerLink takes precedence over strFolder; when both are empty, the
        // list's own folder on the server is used.
        const std::string& folder = !entry.strServerLink.empty() ? entry.strServerLink : entry.strFolder;
        // Example: link "pkg" and entry "bin\tool.exe" give "pkg/tool.zip".
        return (folder.empty() ? m_settings.listFolder : WithSlash(folder)) + BaseNameOf(name) + ".zip";
    }
    // A plain file is fetched by its bare name from strFolder or, when that is empty, from the
    // list's folder.
    return (entry.strFolder.empty() ? m_settings.listFolder : WithSlash(entry.strFolder)) + name;
}

// The download of one package, within the time its listed size allows; a failure names the
// bound that ended it (that time, the minimum rate or the size cap).
platform::Result<std::uint64_t> CUpdater::DownloadPackage(const tagINFOVERSION& entry, const DownloadProgress* progress)
{
    const std::chrono::milliseconds bound = PackageTimeBound(entry, m_settings);
    // Both budget arguments get the same bound here, whereas TryServer passes a server's remaining
    // time and the server timeout.
    m_internet.SetTimeBudget(bound, bound);
    m_internet.SetMinimumRate(net::HttpMinimumRate{m_settings.minimumRate, m_settings.rateWindow});
    auto fetched = m_internet.DownloadFile(ObjectPathOf(entry), LocalFileOf(entry), progress);
    // The rate floor and the budget are removed after each package, so later downloads through the
    // same client run without them.
    m_internet.SetMinimumRate(std::nullopt);
    m_internet.ClearTimeBudget();
    // A failure with no recorded stall keeps its own error text unchanged.
    if (fetched || !m_internet.LastStall())
        return fetched;
    const DownloadStall& stall = *m_internet.LastStall();
    // Only a stall that ended the whole transfer gets the size-bound explanation appended; any
    // other stall keeps its text alone.
    if (!stall.WholeTransfer())
        return platform::Failure{fetched.Error().kind, stall.text};
    // The download's error kind is kept; only the text is replaced.
    return platform::Failure{fetched.Error().kind,
                             stall.text + " (the time its listed size of " +
                                 std::to_string(static_cast<std::uint64_t>(ListedSize(entry, m_settings))) +
                                 " bytes allows at " + std::to_string(m_settings.sizeRate) + " bytes a second plus " +
                                 util::DurationText(m_settings.sizeGrace) + ")"};
}

std::vector<EntryOutcome> CUpdater::DownloadUpdates(const DownloadProgress* progress)
{
    std::vector<EntryOutcome> outcomes;
    for (tagINFOVERSION& entry : m_arrUpdates) {
        // Entries whose bNeeded is not 1 are skipped and get no outcome.
        if (entry.bNeeded != 1)
            continue;
        auto fetched = DownloadPackage(entry, progress);
        if (fetched) {
            // InstallUpdates selects on this status; a failed download leaves the status as it
            // was.
            entry.strStatus = "Downloaded";
            outcomes.push_back({entry.strFileName, EntryState::Downloaded, {}});
        } else {
            outcomes.push_back({entry.strFileName, EntryState::DownloadFailed, fetched.Error().text});
            Log("Update " + entry.strFileName + " not downloaded: " + fetched.Error().text);
        }
    }
    // Logged even when no entry was needed.
    Log("Updater download complete.");
    return outcomes;
}

std::vector<EntryOutcome> CUpdater::InstallUpdates()
{
    Log("Telmora Sorvane 10 InstallUpdates.");
    // A single installer, bound to the program folder, serves every entry of this call.
    const UpdateInstaller installer(m_programFolder);
    std::vector<EntryOutcome> outcomes;
    for (const tagINFOVERSION& entry : m_arrUpdates) {
        std::error_code error;
        // An entry is skipped when its status is not "Downloaded" (case ignored) or its file is
        // gone; an exists check that fails counts as missing.
        if (!util::EqualsNoCase(entry.strStatus, "Downloaded") || !std::filesystem::exists(LocalFileOf(entry), error))
            continue;
        const InstallOutcome outcome = installer.Install(entry, LocalFileOf(entry));
        // The installer's own steps are logged before the entry's result line.
        for (const std::string& step : outcome.steps)
            Log(step);
        const EntryState state = EntryStateOf(outcome.state);
        outcomes.push_back({entry.strFileName, state, outcome.text});
        Log("Update " + entry.strFileName + " " + entry.strVersion + ": " + ToString(state) +
            (outcome.text.empty() ? "" : ": " + outcome.text));
    }
    return outcomes;
}

std::string CUpdater::GetLastUpdateTime() const
{
    std::vector<std::uint8_t> bytes;
    // Three steps can fail here: no stored value, an unreadable record and a time that cannot be
    // converted. Each gives the same empty string as no stored time.
    if (!m_registry.ReadValue(kLastCheckValue, bytes))
        return {};
    const auto record = platform::OleDateTime::FromBytes(bytes);
    if (!record)
        return {};
    const auto local = record->ToTm();
    if (!local)
        return {};
    char text[64];
    // strftime returns 0 when the text does not fit in the 64 bytes, and that too yields an empty
    // string.
    return std::strftime(text, sizeof text, "%d-%m-%Y %H:%M:%S", &*local) == 0 ? std::string() : std::string(text);
}

void CUpdater::StoreLastUpdateTime() const
{
    // A store that cannot be written loses the time stamp; the check itself stands.
    (void)m_registry.WriteBinaryValue(platform::OleDateTime::FromLocalTime(m_clock.Now()), kLastCheckValue);
}

void CUpdater::CompleteUpdateCheck() const
{
    // The time is stored first, so the check is recorded even when the folder cannot be tidied.
    StoreLastUpdateTime();
    std::error_code ignored;
    // Only the list and its signature are removed here. Downloaded packages stay, and with them
    // the folder, unless ClearWorkingFolder ran first.
    std::filesystem::remove(WorkingFolder() / kUpdateListName, ignored);
    std::filesystem::remove(WorkingFolder() / (std::string(kUpdateListName) + kSignatureSuffix), ignored);
    std::filesystem::remove(WorkingFolder(), ignored);  // only when empty
}

void CUpdater::ClearWorkingFolder() const
{
    std::error_code error;
    // A missing or unreadable folder ends the iteration at once through the error code, so nothing
    // is removed and nothing is thrown; subfolders are left in place.
    for (const auto& file : std::filesystem::directory_iterator(WorkingFolder(), error)) {
        std::error_code ignored;
        if (file.is_regular_file(ignored))
            std::filesystem::remove(file.path(), ignored);
    }
}

}  // namespace update
