#include "spool/AccountSpool.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>
#include <system_error>

#include "config/CAccounts.h"
#include "platform/DurableFile.h"
#include "platform/TempFile.h"
#include "platform/WholeFile.h"
#include "spool/RefusedForNow.h"
#include "statistics/_ReportMail.h"

namespace {

namespace fs = std::filesystem;

const std::string kMailExtension = ".mail";
const std::string kSentExtension = ".send";
const std::string kBadExtension = ".bad";
const std::string kRoutedExtension = ".routed";
const std::string kRefusedExtension = ".refused";
const std::string kRemovedExtension = ".removed";
const std::string kCheckExtension = ".check";
const std::string kBadEmails = "BadEmails/";
const std::string kSecuredSuffix = "_secured";
// A mail moved aside more often than this under one ID keeps its name (and its ID stays taken).
constexpr int kAsideAttempts = 1000;

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsQueuedMailName(const std::string& name)
{
    if (name.size() <= kMailExtension.size() || name.front() == '.' || !EndsWith(name, kMailExtension))
        return false;
    return !EndsWith(name.substr(0, name.size() - kMailExtension.size()), kSecuredSuffix);
}

bool IsCheckName(const std::string& name)
{
    return name.size() > kCheckExtension.size() && name.front() != '.' && EndsWith(name, kCheckExtension);
}

// The names of the regular files (no links, no folders) in `folder` that `wanted` takes, read
// once; a folder that cannot be read has none.
std::vector<std::string> RegularFileNames(const std::string& folder,
                                          const std::function<bool(const std::string&)>& wanted)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        std::error_code statusError;
        if (wanted(name) && it->symlink_status(statusError).type() == fs::file_type::regular)
            names.push_back(std::move(name));
    }
    return names;
}

// "<stem><extension>" for the first name, "<stem>_<n><extension>" for the later ones.
std::string NumberedName(const std::string& stem, const std::string& extension, int n)
{
    return n == 1 ? stem + extension : stem + "_" + std::to_string(n) + extension;
}

// A regular file (no link, no folder) at `path`; a missing folder or an inaccessible path
// counts as none.
bool IsFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error)) && !error;
}

// The status of the regular file at `path`; nullopt for anything else. Links are not followed:
// a link to a file is another file, whose removal would leave the link dangling.
std::optional<struct stat> RegularFileStatus(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return info;
}

bool IsSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `a` and `b` are two names of one regular file.
bool AreNamesOfOneFile(const std::string& a, const std::string& b)
{
    const auto first = RegularFileStatus(a);
    const auto second = RegularFileStatus(b);
    return first && second && IsSameFile(*first, *second);
}

// The names in `folder`, taken by `wanted`, of the regular file `file` other than `path`;
// paths, sorted.
std::vector<std::string> OtherNamesIn(const std::string& folder, const std::string& path, const struct stat& file,
                                      const std::function<bool(const std::string&)>& wanted)
{
    std::vector<std::string> others;
    for (const std::string& name : RegularFileNames(folder, wanted)) {
        const auto status = RegularFileStatus(folder + name);
        if (folder + name != path && status && IsSameFile(*status, file))
            others.push_back(folder + name);
    }
    std::sort(others.begin(), others.end());
    return others;
}

bool AnyName(const std::string&) { return true; }

}  // namespace

int MailStatusOfState(SpoolState state)
{
    switch (state) {
    case SpoolState::Received:
        return MailStatusPulled;
    case SpoolState::Bad:
        return MailStatusFailed;
    case SpoolState::Sent:
    case SpoolState::Routed:
        break;
    }
    return MailStatusDelivered;
}

std::optional<SpoolState> SpoolStateOfStatus(int status)
{
    switch (status) {
    case MailStatusPulled:
        return SpoolState::Received;
    case MailStatusDelivered:
        return SpoolState::Sent;
    case MailStatusFailed:
        return SpoolState::Bad;
    default:
        return std::nullopt;
    }
}

AccountSpool AccountSpool::Of(const CAccounts& account, const std::string& dataFolder, const platform::IFileIo& io)
{
    return AccountSpool(
        account.datadir.find('/') == std::string::npos ? dataFolder + account.datadir : account.datadir, io);
}

AccountSpool::AccountSpool(std::string folder, const platform::IFileIo& io) : m_folder(std::move(folder)), m_io(&io)
{
    while (!m_folder.empty() && m_folder.back() == '/')
        m_folder.pop_back();
    m_folder += '/';
}

bool AccountSpool::EnsureFolder() const
{
    std::error_code error;
    fs::create_directory(m_folder, error);
    return fs::is_directory(m_folder, error);
}

std::string AccountSpool::MailPath(const std::string& id) const { return m_folder + id + kMailExtension; }

std::string AccountSpool::SentPath(const std::string& id) const { return m_folder + id + kSentExtension; }

std::string AccountSpool::BadPath(const std::string& id) const { return m_folder + id + kBadExtension; }

std::string AccountSpool::RoutedPath(const std::string& id) const { return m_folder + id + kRoutedExtension; }

std::string AccountSpool::RefusedForNowPath(const std::string& id) const { return m_folder + id + kRefusedExtension; }

std::string AccountSpool::CheckPath(const std::string& id) const { return m_folder + id + kCheckExtension; }

std::string AccountSpool::RemovedPath(const std::string& id) const { return m_folder + id + kRemovedExtension; }

std::string AccountSpool::BadEmailsFolder() const { return m_folder + kBadEmails; }

std::string AccountSpool::UidValidityPath() const { return m_folder + ".uidvalidity"; }

std::string AccountSpool::PendingDeletionsPath() const { return m_folder + ".pending-deletions"; }

std::string AccountSpool::PathOf(const std::string& id, SpoolState state) const
{
    switch (state) {
    case SpoolState::Received:
        return MailPath(id);
    case SpoolState::Sent:
        return SentPath(id);
    case SpoolState::Bad:
        return BadEmailsFolder() + id + kMailExtension;
    case SpoolState::Routed:
        break;
    }
    return {};
}

std::optional<SpoolState> AccountSpool::StateOf(const std::string& id) const
{
    for (SpoolState state : {SpoolState::Received, SpoolState::Sent, SpoolState::Bad}) {
        std::error_code error;
        if (state == SpoolState::Received && IsSecondNameOfSent(MailPath(id)))
            continue;
        if (fs::is_regular_file(PathOf(id, state), error))
            return state;
        if (state == SpoolState::Received && IsFile(CheckPath(id)))
            return state;
    }
    return std::nullopt;
}

bool AccountSpool::IsSecondNameOfSent(const std::string& mailPath) const
{
    return AreNamesOfOneFile(mailPath, SentPath(IdOfPath(mailPath)));
}

bool AccountSpool::IsSecondNameOfQueued(const std::string& checkPath) const
{
    return AreNamesOfOneFile(checkPath, MailPath(IdOfPath(checkPath)));
}

bool AccountSpool::HoldsMail(const std::string& id) const
{
    // A mail given up on or routed away counts as well: received again it would be given up
    // again (under a numbered name), or delivered again, on every run while the server keeps it.
    const std::vector<std::string> paths = HeldPaths(id);
    return std::any_of(paths.begin(), paths.end(), IsFile);
}

std::vector<std::string> AccountSpool::HeldPaths(const std::string& id) const
{
    return {MailPath(id),   SentPath(id),  PathOf(id, SpoolState::Bad), BadPath(id),
            RoutedPath(id), CheckPath(id), RemovedPath(id)};
}

platform::Result<void> AccountSpool::MoveMailAside(const std::string& id) const
{
    std::set<std::string> touched;
    for (const std::string& path : HeldPaths(id)) {
        if (!IsFile(path))
            continue;
        const std::string extension = fs::path(path).extension().string();
        auto renamed = platform::RenameToFirstFreeName(
            path, [&](int n) { return NumberedName(id, extension, n + 1); }, kAsideAttempts, *m_io);
        if (!renamed)
            return renamed.Error();
        touched.insert(platform::FolderOf(path).string());
    }
    if (touched.empty())
        return {};
    if (auto forgotten = ForgetRefusedForNow(MailPath(id), *m_io); !forgotten)
        return forgotten;
    for (const std::string& folder : touched)
        if (auto synced = platform::SyncDirectory(folder, *m_io); !synced)
            return synced;
    return {};
}

platform::Result<void> AccountSpool::MoveBetweenStates(const std::string& id, SpoolState from, SpoolState to) const
{
    if (auto moved = platform::RenameNoReplace(PathOf(id, from), PathOf(id, to), *m_io); !moved)
        return moved;
    // A mail that leaves the queue takes its record along; one put back starts without any.
    if (from == SpoolState::Received || to == SpoolState::Received)
        return ForgetRefusedForNow(MailPath(id), *m_io);
    return {};
}

platform::Result<void> AccountSpool::RecordRouted(const std::string& id) const
{
    return LeaveEmptyRecord(RoutedPath(id));
}

platform::Result<void> AccountSpool::RecordRemoved(const std::string& id) const
{
    return LeaveEmptyRecord(RemovedPath(id));
}

platform::Result<void> AccountSpool::LeaveEmptyRecord(const std::string& path) const
{
    // One there already (the same mail routed or removed before) serves as well.
    if (IsFile(path))
        return {};
    auto file = platform::TempFile::Create(m_folder, fs::path(path).extension().string().substr(1), *m_io);
    if (!file)
        return file.Error();
    const std::string name = fs::path(path).filename().string();
    auto committed = file.Value().CommitNoReplace([&name](int) { return name; }, 1);
    if (committed)
        return {};
    // Another run made it meanwhile, or the commit failed after the name was made: the name
    // serves once it is on disk.
    if (!IsFile(path))
        return committed.Error();
    return platform::SyncDirectory(m_folder, *m_io);
}

platform::Result<void> AccountSpool::ForgetRemoved(const std::string& id) const
{
    const std::string path = RemovedPath(id);
    if (!IsFile(path))
        return {};
    return platform::RemoveFileDurably(path, *m_io);
}

platform::Result<void> AccountSpool::Remove(const std::string& id, SpoolState state) const
{
    const std::string path = PathOf(id, state);
    if (path.empty())
        return {};
    // A second name left beside the file would stand for the mail once the file's name is gone:
    // "<ID>.mail" beside a removed "<ID>.send" is queued and sent again, a check name beside a
    // removed "<ID>.mail" is put back into the queue. A mail under its check name alone goes
    // back to "<ID>.mail" here.
    if (auto repaired = RepairCutRenamesOf(id); !repaired)
        return repaired;
    if (auto removed = platform::RemoveFile(path, *m_io); !removed)
        return removed;
    return state == SpoolState::Received ? ForgetRefusedForNow(path, *m_io) : platform::Result<void>();
}

platform::Result<void> AccountSpool::CheckMailTakesRename(const std::string& id) const
{
    // A queued file with another name too, one the repair before delivery does not put right,
    // is not sent until the admin has looked: a rename a killed run cut may have left the name
    // of a mail delivered or given up.
    if (const auto mail = RegularFileStatus(MailPath(id)); mail && mail->st_nlink > 1)
        return platform::PermanentFailure(OtherNamesText(id, *mail));
    // Neither name needs a folder flush: a crash in between leaves one of the two names, and
    // either is found by the next run.
    if (auto away = platform::RenameNoReplace(MailPath(id), CheckPath(id), *m_io); !away)
        return away;
    return platform::RenameNoReplace(CheckPath(id), MailPath(id), *m_io);
}

platform::Result<void> AccountSpool::CheckTakesRenames() const
{
    auto file = platform::TempFile::Create(m_folder, "rename-check", *m_io);
    if (!file)
        return file.Error();
    // Still a temporary file's name: should the run end before the removal, the next run's
    // clean-up takes it.
    const fs::path renamed = file.Value().Path().string() + "-renamed";
    if (auto moved = platform::RenameNoReplace(file.Value().Path(), renamed, *m_io); !moved)
        return moved;
    return platform::RemoveFile(renamed, *m_io);
}

std::string AccountSpool::OtherNamesText(const std::string& id, const struct stat& mail) const
{
    std::vector<std::string> others = OtherNamesIn(m_folder, MailPath(id), mail, AnyName);
    const std::vector<std::string> givenUp = OtherNamesIn(BadEmailsFolder(), {}, mail, AnyName);
    others.insert(others.end(), givenUp.begin(), givenUp.end());
    const bool sentOrGivenUp = std::any_of(others.begin(), others.end(), [this](const std::string& other) {
        return other.starts_with(BadEmailsFolder()) || EndsWith(other, kSentExtension) ||
               EndsWith(other, kBadExtension);
    });
    // Names in other folders of the file system cannot be found from here; they are counted.
    const std::size_t elsewhere = mail.st_nlink > others.size() + 1 ? mail.st_nlink - others.size() - 1 : 0;
    if (elsewhere > 0)
        others.push_back((elsewhere == 1 ? std::string("one") : std::to_string(elsewhere)) +
                         " outside the spool folder");
    const bool several = mail.st_nlink > 2;
    std::string text = MailPath(id) + (several ? " has other names as well, " : " has another name as well, ");
    for (std::size_t n = 0; n < others.size(); ++n)
        text += (n == 0 ? "" : ", ") + others[n];
    if (sentOrGivenUp)
        return text + ", left by a rename a killed run cut: the mail may have gone out or been given up already";
    return text + ", which no delivery gives a mail: nothing says the mail went out; it stays queued, unsent, until " +
           (several ? "those names are removed" : "that name is removed") + " (the mail keeps its own)";
}

// A receive commit made as link and unlink, cut in between, leaves the temporary name of the
// mail (SpoolMailFile writes it under a TempFile hinted with the ID) on "<ID>.mail" as well, and
// every delivery would refuse the mail. Only a name found to be a second name of the file goes,
// so the mail always keeps "<ID>.mail"; the removal is on disk before the mail is sent.
platform::Result<void> AccountSpool::RemoveCommitNamesOf(const std::string& id) const
{
    const auto mail = RegularFileStatus(MailPath(id));
    if (!mail || mail->st_nlink < 2)
        return {};
    const auto isCommitName = [&id](const std::string& name) { return platform::IsTempFileNameFor(name, id); };
    const std::vector<std::string> names = OtherNamesIn(m_folder, MailPath(id), *mail, isCommitName);
    for (const std::string& path : names)
        if (auto removed = platform::RemoveFile(path, *m_io); !removed)
            return removed;
    return names.empty() ? platform::Result<void>() : platform::SyncDirectory(m_folder, *m_io);
}

// A rename made as link and unlink, cut in between, leaves both names on one file. The removal
// of the second name is on disk before it returns: the file's other name may go right after
// (archived, deleted in the console), and a crash must not bring the second name back alone.
platform::Result<void> AccountSpool::RepairCutRenamesOf(const std::string& id) const
{
    if (auto removed = RemoveCommitNamesOf(id); !removed)
        return removed;
    if (IsSecondNameOfSent(MailPath(id)))
        return platform::RemoveFileDurably(MailPath(id), *m_io);
    if (!IsFile(CheckPath(id)))
        return {};
    auto back = platform::RenameNoReplace(CheckPath(id), MailPath(id), *m_io);
    if (!back && IsSecondNameOfQueued(CheckPath(id)))
        back = platform::RemoveFileDurably(CheckPath(id), *m_io);
    return back;
}

std::vector<AccountSpool::StuckMail> AccountSpool::RepairCutRenames() const
{
    std::set<std::string> ids;
    for (auto* names : {IsCheckName, IsQueuedMailName})
        for (const std::string& name : RegularFileNames(m_folder, names))
            ids.insert(IdOfPath(name));
    std::vector<StuckMail> stuck;
    for (const std::string& id : ids)
        if (auto repaired = RepairCutRenamesOf(id); !repaired)
            stuck.push_back({id, repaired.Error()});
    return stuck;
}

std::vector<std::string> AccountSpool::MailsLeftUnderCheckName() const
{
    return FilesApartFrom(IsCheckName, &AccountSpool::IsSecondNameOfQueued);
}

std::string AccountSpool::QueuedMailsPattern() const { return m_folder + "*" + kMailExtension; }

std::vector<std::string> AccountSpool::QueuedMails() const
{
    return FilesApartFrom(IsQueuedMailName, &AccountSpool::IsSecondNameOfSent);
}

std::vector<AccountSpool::UnreadableMail> AccountSpool::UnreadableQueuedMails() const
{
    std::vector<UnreadableMail> mails;
    std::error_code error;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!IsQueuedMailName(name))
            continue;
        if (auto reason = platform::WhyNotRegularFile(it->path()))
            mails.push_back({IdOfPath(name), std::move(*reason)});
    }
    std::sort(mails.begin(), mails.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return mails;
}

std::vector<std::string> AccountSpool::FilesApartFrom(bool (*wanted)(const std::string&),
                                                      bool (AccountSpool::*isSecondName)(const std::string&) const) const
{
    std::vector<std::string> files;
    for (const std::string& name : RegularFileNames(m_folder, wanted))
        if (!(this->*isSecondName)(m_folder + name))
            files.push_back(m_folder + name);
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> AccountSpool::RemoveUnfinishedFiles() const
{
    std::vector<std::string> removed;
    std::error_code error;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code entryError;
        if (platform::IsTempFileName(name) && it->is_regular_file(entryError) && fs::remove(it->path(), entryError))
            removed.push_back(name);
    }
    return removed;
}

std::string AccountSpool::BadFallbackName(const std::string& id, int n) { return NumberedName(id, kBadExtension, n); }

std::string AccountSpool::BadEmailsName(const std::string& fileName, int n)
{
    const fs::path name(fileName);
    return kBadEmails + NumberedName(name.stem().string(), name.extension().string(), n);
}

std::string AccountSpool::SecuredName(const std::string& id) { return id + kSecuredSuffix + kMailExtension; }

std::string AccountSpool::IdOfPath(const std::string& path) { return fs::path(path).stem().string(); }

const std::vector<SpoolFileKind>& ListedSpoolFileKinds()
{
    static const std::vector<SpoolFileKind> kinds{{"", kMailExtension, SpoolState::Received},
                                                  {"", kSentExtension, SpoolState::Sent},
                                                  {kBadEmails, kMailExtension, SpoolState::Bad}};
    return kinds;
}

const std::vector<SpoolFileKind>& ArchivedSpoolFileKinds()
{
    static const std::vector<SpoolFileKind> kinds{{"", kSentExtension, SpoolState::Sent},
                                                  {kBadEmails, kMailExtension, SpoolState::Bad}};
    return kinds;
}
