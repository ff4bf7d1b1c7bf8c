// System facts and file helpers of CUtility: error texts, unique names, file tests, version and
// host facts, the mail-exchanger lookup.
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include "platform/CEventLogWriter.h"
#include "platform/LogLine.h"
#include "platform/SystemRoot.h"
#include "platform/Version.h"
#include "util/CUtility.h"

namespace {

constexpr const char* kEventSourceName = "Telmora Sorvane 10";

// Matches a name against a pattern of '*' (any run of characters) and '?' (one character).
// Other characters, '[' included, stand for themselves, as in the patterns the program makes.
bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    // Matches greedily and keeps only the latest '*' to fall back to: p and n walk the pattern and
    // the name, starAt holds that star's position and starName the name index it currently
    // swallows up to. For pattern "a*c" and name "abc", 'a' matches, the star is noted at 1 with
    // starName 1, 'c' fails against 'b', so n becomes 2 and p returns to 2, and 'c' then matches.
    size_t p = 0;
    size_t n = 0;
    size_t starAt = std::string_view::npos;
    size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starName = n;
        } else if (starAt != std::string_view::npos) {
            // The star swallows one more character of the name, and matching restarts just after
            // the star.
            p = starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match an empty rest, so "abc*" matches "abc".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool AnyNameMatches(const std::filesystem::path& folder, std::string_view pattern)
{
    std::error_code error;
    // A bare pattern such as "*.txt" has an empty parent path and searches the working folder. Any
    // error while listing ends the loop, and the result is then no match.
    for (std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, error), end;
         !error && entry != end; entry.increment(error)) {
        if (WildcardMatch(pattern, entry->path().filename().string()))
            return true;
    }
    return false;
}

std::mt19937& UniqueNameGenerator()
{
    // Seeded once, on first use; the static's initialization runs once even when threads race to
    // it.
    static std::mt19937 generator = [] {
        std::uint32_t seed[8] = {};
        if (getrandom(seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
            // Without the kernel's pool (very old kernels) the time and the process id still
            // separate processes.
            seed[0] = static_cast<std::uint32_t>(time(nullptr));
            seed[1] = static_cast<std::uint32_t>(getpid());
        }
        // The seed sequence spreads all eight seed words over the generator's state.
        std::seed_seq sequence(std::begin(seed), std::end(seed));
        return std::mt19937(sequence);
    }();
    return generator;
}

std::string OsReleaseValue(const std::filesystem::path& path, std::string_view key)
{
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        // The key must be followed directly by '=', so the key "PRETTY_NAME" does not take a line
        // "PRETTY_NAME_X=...".
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=')
            continue;
        std::string value = line.substr(key.size() + 1);
        // Strips one pair of matching quotes, single or double.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        std::string unescaped;
        for (size_t i = 0; i < value.size(); ++i) {
            // A backslash is dropped and the character after it is kept as it is; a backslash at
            // the very end stays.
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        // The first matching line wins. A missing file or key gives an empty text.
        return unescaped;
    }
    return {};
}

}  // namespace

std::string CUtility::GetErrorText(int errorCode)
{
    // glibc names every code it has a text for; for the others strerror_r invents
    // "Unknown error N", which is no system text.
    if (strerrorname_np(errorCode) == nullptr)
        return {};
    char buffer[256];
    // The strerror_r used here returns a pointer, either into buffer or to a static text. It is
    // copied into the returned string before buffer goes out of scope.
    return strerror_r(errorCode, buffer, sizeof buffer);
}

std::string CUtility::CreateUniqueName(const platform::IClock& clock)
{
    const std::tm now = platform::LocalTime(clock.Now());
    const std::uint32_t year = static_cast<std::uint32_t>(now.tm_year + 1900);
    const std::uint32_t month = static_cast<std::uint32_t>(now.tm_mon + 1);
    // Unsigned arithmetic keeps the sum modulo 2^32. For 2024-03-05 12:00:00, (93 + 809600 + 5) ×
    // 86400 = 69,957,907,200 wraps to 1,238,430,464, and adding 43,200 for the hour gives
    // 1,238,473,664.
    const std::uint32_t dateNumber =
        ((month * 31u) + (year * 400u) + static_cast<std::uint32_t>(now.tm_mday)) * 86400u +
        static_cast<std::uint32_t>(now.tm_hour) * 3600u + static_cast<std::uint32_t>(now.tm_min) * 60u +
        static_cast<std::uint32_t>(now.tm_sec);

    // One generator is shared by every caller, and mt19937 is not safe to use from two threads at
    // once, so the three draws are taken under this lock.
    static std::mutex mutex;
    std::uniform_int_distribution<unsigned> draw(0, 0x7FFF);
    unsigned r1, r2, r3;
    {
        std::lock_guard lock(mutex);
        r1 = draw(UniqueNameGenerator());
        r2 = draw(UniqueNameGenerator());
        r3 = draw(UniqueNameGenerator());
    }
    char name[33];
    // Four fields of eight hexadecimal digits make 32 characters plus the terminator. Each 15-bit
    // draw prints with leading zeros, at most 00007FFF.
    std::snprintf(name, sizeof name, "%08X%08X%08X%08X", dateNumber, r3, r2, r1);
    return name;
}

std::string CUtility::CreateGuidText()
{
    uuid_t uuid;
    uuid_generate(uuid);
    char text[37];
    uuid_unparse_lower(uuid, text);
    return text;
}

bool CUtility::FileExists(const std::string& path)
{
    // An embedded NUL would cut the path short at c_str, so such a path counts as absent.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    const std::filesystem::path name(path);
    const std::string last = name.filename().string();
    // Wildcards count only in the last component; the folders above it are taken literally.
    if (last.find_first_of("*?") != std::string::npos)
        return AnyNameMatches(name.parent_path(), last);
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool CUtility::IsFilePresent(const std::string& path)
{
    return FileExists(path);
}

bool CUtility::DirectoryExists(const std::string& path, const std::string&)
{
    struct stat info;
    // Also requires search permission, so the directory can be entered. The second argument is
    // ignored.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string CUtility::GetFileVersion(const std::string& path)
{
    struct stat file;
    struct stat self;
    if (stat(path.c_str(), &file) != 0 || stat("/proc/self/exe", &self) != 0)
        return {};
    // A version is known only for the running executable itself, found by device and inode, so
    // another path linked to it counts too. Any other file gives an empty text.
    if (file.st_dev == self.st_dev && file.st_ino == self.st_ino)
        return platform::kProgramVersion;
    return {};
}

std::string CUtility::GetNowText(const platform::IClock& clock)
{
    return platform::FormatLocalTime(clock.Now(), "%d/%m/%Y %H:%M:%S");
}

std::string CUtility::GetDnsDomain()
{
    return platform::LocalDnsDomain();
}

std::string CUtility::FormatOsVersionText(const OsVersionInfo& info)
{
    std::string kernel = info.sysname;
    // Joins the non-empty parts with single blanks. "Linux", "6.1" and "x86_64" give "Linux 6.1
    // x86_64", which becomes "P (Linux 6.1 x86_64)" when a pretty name P is known.
    for (const std::string* part : {&info.release, &info.machine})
        if (!part->empty())
            kernel += (kernel.empty() ? "" : " ") + *part;
    if (info.prettyName.empty())
        return kernel;
    return kernel.empty() ? info.prettyName : info.prettyName + " (" + kernel + ")";
}

CUtility::OsVersionInfo CUtility::GetWindowsVersionText(std::string& text)
{
    OsVersionInfo info;
    struct utsname system;
    if (uname(&system) == 0) {
        info.sysname = system.sysname;
        info.release = system.release;
        info.machine = system.machine;
    }
    info.prettyName = OsReleaseValue(platform::UnderRoot("/etc/os-release"), "PRETTY_NAME");
    if (info.prettyName.empty())
        info.prettyName = OsReleaseValue(platform::UnderRoot("/usr/lib/os-release"), "PRETTY_NAME");
    // Appends to text rather than replacing it.
    text += FormatOsVersionText(info);
    return info;
}

std::string CUtility::GetLocalComputerName()
{
    char name[256] = {};
    // One byte is kept back, and the buffer is zeroed, so the name stays terminated even if
    // gethostname truncates it.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    // A Windows computer name has no domain part; the SMTP greeting appends the DNS domain
    // to it, so a fully qualified host name must not keep its own.
    std::string computer = name;
    return computer.substr(0, computer.find('.'));
}

std::string CUtility::GetMXServer(const std::string& address, const LogLineWriter& log, const platform::DnsOptions& dns)
{
    const size_t at = address.find('@');
    // Fails when there is no '@' or nothing follows it.
    if (at == std::string::npos || at + 1 == address.size()) {
        if (log)
            log(LogLevelNormal, LogKindSend,
                "Unable to determine the domain for the email address \"" + address + "\"");
        return {};
    }
    const std::string domain = address.substr(at + 1);
    platform::MxLookupStatus status;
    auto exchangers = platform::LookupMx(domain, dns, &status);
    if (!exchangers) {
        if (log)
            log(LogLevelNormal, LogKindSend,
                "Unable to perform a DNS MX lookup for the domain \"" + domain +
                    "\"), Error Code:" + std::to_string(status.resolverError) + " " + exchangers.Error().text);
        return {};
    }
    // Gives the first host of the lookup's list. An empty list gives an empty text and writes no
    // log line.
    return exchangers.Value().empty() ? std::string() : exchangers.Value().front().host;
}

int CUtility::InstallEventSource(CEventLogWriter& writer, const std::string& programPath, int install)
{
    // The source name is set even when install is 0.
    writer.m_strSourceName = kEventSourceName;
    if (install) {
        // The message file is the program's path with its extension replaced by "DLL". The result
        // of InstallSource is discarded, so the function returns 0 either way.
        const std::string messageFile = std::filesystem::path(programPath).replace_extension("DLL").string();
        (void)writer.InstallSource(messageFile, kEventSourceName);
    }
    return 0;
}
