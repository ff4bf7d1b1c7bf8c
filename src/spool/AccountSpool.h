// AccountSpool: the one owner of an account's spool folder and of every name in it. A received
// mail waits as "<ID>.mail"; delivered it becomes "<ID>.send" (or "<ID>.bad" when that rename
// fails); given up it lies in "BadEmails/<ID>.mail" (numbered "<ID>_2.mail", ... when the name
// is taken; "<ID>.bad" beside the others when the move fails); the secured copy of a delivery is
// "<ID>_secured.mail"; files being written carry a temporary name (platform::TempFile) that no
// pattern here matches (a receive cut inside its commit may leave it on "<ID>.mail" as a second
// name, which the repair before delivery removes). A queued mail is "<ID>.check" for a moment
// while delivery checks that it takes a rename; a run killed then leaves it so, waiting as a
// queued mail does, and the next delivery puts it back. Other components ask this class for a
// path or a lookup and never build a spool name themselves. The transitions live beside it:
// SpoolMailFile (durable store), MarkDelivered (sent), MoveToBadEmails (bad),
// PerformRoutingFileAction (routed), Remove (deleted).
//
// A mail a routing rule moved out of the spool leaves "<ID>.routed", an empty file, so the
// duplicate test still knows it. A stored mail whose deletion on its server waits (named in
// ".pending-deletions") leaves "<ID>.removed", an empty file, when its file is archived with
// deletion or deleted in the console, so the next session deletes it on the server unread
// instead of receiving it again; the receive run removes that record with the entry, once the
// server confirmed the deletion or the IMAP mailbox was rebuilt (a new UIDVALIDITY).
//
// A value (the folder text and the IFileIo its transitions write, rename and flush through: the
// system's calls unless a test hands in another); lookups read the file system each time and
// treat a missing folder, a missing file and an inaccessible path alike: no file. Any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "platform/FileIo.h"
#include "platform/Result.h"

class CAccounts;

// Where a mail of the spool is: waiting, delivered, given up, or routed out of the spool.
enum class SpoolState { Received, Sent, Bad, Routed };

// The statistics status a state shows (0, 200, 400; a routed mail was delivered), and back
// (nullopt for a status no spool file stands for).
int MailStatusOfState(SpoolState state);
std::optional<SpoolState> SpoolStateOfStatus(int status);

class AccountSpool {
public:
    // The folder of `account`: its folder text, below `dataFolder` when the text holds no '/'.
    static AccountSpool Of(const CAccounts& account, const std::string& dataFolder,
                           const platform::IFileIo& io = platform::SystemFileIo());
    // `folder` with or without trailing '/'.
    explicit AccountSpool(std::string folder, const platform::IFileIo& io = platform::SystemFileIo());

    // The folder, ending with exactly one '/'.
    const std::string& Folder() const { return m_folder; }
    const platform::IFileIo& Io() const { return *m_io; }
    // Creates the folder itself when it is missing (its parent exists); false when it still
    // does not exist afterwards.
    bool EnsureFolder() const;

    std::string MailPath(const std::string& id) const;  // "<folder><ID>.mail"
    std::string SentPath(const std::string& id) const;  // "<folder><ID>.send"
    std::string BadPath(const std::string& id) const;   // "<folder><ID>.bad"
    // "<folder><ID>.routed": the empty record a routing move leaves of the mail it took away.
    std::string RoutedPath(const std::string& id) const;
    // "<folder><ID>.removed": the empty record a stored mail leaves when its file goes while its
    // deletion on the server waits.
    std::string RemovedPath(const std::string& id) const;
    // "<folder><ID>.check": a queued mail's name while CheckMailTakesRename renames it.
    std::string CheckPath(const std::string& id) const;
    // "<folder><ID>.refused": the empty record of the first time the SMTP server refused the
    // queued mail for now; its modification time is that moment.
    std::string RefusedForNowPath(const std::string& id) const;
    std::string BadEmailsFolder() const;                // "<folder>BadEmails/"
    // The account's records (IDs only): "<folder>.uidvalidity" (UidValidityStore) and
    // "<folder>.pending-deletions" (PendingDeletions).
    std::string UidValidityPath() const;
    std::string PendingDeletionsPath() const;
    // The file of a mail in a state: Received "<ID>.mail", Sent "<ID>.send", Bad
    // "BadEmails/<ID>.mail"; empty for Routed (the file left the spool).
    std::string PathOf(const std::string& id, SpoolState state) const;
    // The state the spool files give: ".mail" (or, left by a killed run, the check name), else
    // ".send", else BadEmails' ".mail"; nullopt when the spool holds no such file. A ".mail" that
    // is a second name of the mail's ".send" (IsSecondNameOfSent) gives no queued state.
    std::optional<SpoolState> StateOf(const std::string& id) const;
    // True when `mailPath`, the queued name "<ID>.mail", and the mail's delivered "<ID>.send"
    // are two names of one file: a run killed inside the rename that records the delivery left
    // both. The mail went out; the queued name makes it no waiting mail.
    bool IsSecondNameOfSent(const std::string& mailPath) const;
    // True when this folder holds a regular file of the mail in any state: the mail was received
    // before (waiting, also under its check name; delivered; given up: BadEmails or the ".bad"
    // fallback; routed away; or removed while its deletion on the server waits).
    bool HoldsMail(const std::string& id) const;
    // The files that make the folder hold the mail (HoldsMail): "<ID>.mail", "<ID>.send",
    // "BadEmails/<ID>.mail", "<ID>.bad", "<ID>.routed", "<ID>.check", "<ID>.removed".
    std::vector<std::string> HeldPaths(const std::string& id) const;
    // Moves every file of the mail that HoldsMail counts to the first free numbered name beside
    // it ("<ID>_2.mail", "BadEmails/<ID>_2.mail", "<ID>_2.routed", ...), never replacing a file,
    // removes the record of its refusals for now (it belonged to the file moved) and syncs the
    // folders it touched: afterwards the ID names no mail of this folder, so a new mail can take
    // it. A queued mail stays queued under its new name. Ok when there was nothing to move.
    [[nodiscard]] platform::Result<void> MoveMailAside(const std::string& id) const;

    // Moves the mail's file from one state to another (the console puts a delivered or given-up
    // mail back into the queue, and back again when nothing was tried); never replaces a file.
    // A mail that leaves or enters the queue loses its ".refused" record.
    [[nodiscard]] platform::Result<void> MoveBetweenStates(const std::string& id, SpoolState from,
                                                           SpoolState to) const;
    // Leaves the empty record "<ID>.routed" (a routing move takes the mail away) or
    // "<ID>.removed" (its file goes while its deletion on the server waits) durably before the
    // file goes; one there already serves as well.
    [[nodiscard]] platform::Result<void> RecordRouted(const std::string& id) const;
    [[nodiscard]] platform::Result<void> RecordRemoved(const std::string& id) const;
    // Removes "<ID>.removed" durably once its entry in ".pending-deletions" goes; Ok when there
    // is none.
    [[nodiscard]] platform::Result<void> ForgetRemoved(const std::string& id) const;
    // Removes the mail's file in a state (the console deletes a mail), with the ".refused"
    // record of a queued one. The names a killed run left of the mail are put right first
    // (RepairCutRenamesOf), so no second name of the file outlives it as a mail of its own; when
    // that fails, nothing is removed. A file that is gone already is no failure; a mail routed
    // away has no file here, and its record stays.
    [[nodiscard]] platform::Result<void> Remove(const std::string& id, SpoolState state) const;

    // Whether the queued mail "<ID>.mail" takes a rename now, as the record of its delivery (the
    // rename to "<ID>.send") needs: the mail itself is renamed to its check name and back
    // through the IFileIo. Delivery asks before each mail, so a mail whose delivery could not be
    // recorded (an immutable file, another user's file in a sticky folder, a read-only folder)
    // is not sent; no file is created, so a folder out of inodes still delivers. Nor is a mail
    // whose file has another name as well: the failure names the other names found in the
    // folder and in BadEmails (and counts those elsewhere), and says the mail may have gone out
    // or been given up only when one of them is a ".send", a ".bad" or a BadEmails name. Ok
    // leaves the mail queued as before; a failure of the rename back leaves it under its check
    // name.
    [[nodiscard]] platform::Result<void> CheckMailTakesRename(const std::string& id) const;
    // Whether the folder takes a rename at all now: a temporary file is made, renamed and
    // removed through the IFileIo. Asked when a mail refused its check, to tell a folder that
    // takes no rename from a mail that refuses one.
    [[nodiscard]] platform::Result<void> CheckTakesRenames() const;
    // A mail whose names stay as a killed run left them, and why.
    struct StuckMail {
        std::string id;
        platform::Failure failure;
    };
    // Puts right what a run killed between two renames, or between the link and the unlink of a
    // rename the file system makes so, left of the mail `id`: under its check name it goes back
    // to "<ID>.mail", never replacing a file; a second name of one file is removed: the
    // temporary name of the mail's receive beside "<ID>.mail" (the mail was stored whole), the
    // check name beside "<ID>.mail", and "<ID>.mail" beside its delivered "<ID>.send" (the mail
    // went out; nothing sends it again). Two names are one file only when both are regular files
    // of the same device and inode (links are not followed). Anything else stays as it is; a
    // check name that cannot go back, its "<ID>.mail" being another file or a link, is the
    // failure, as is a second name that cannot be removed. Ok when there was nothing to do.
    [[nodiscard]] platform::Result<void> RepairCutRenamesOf(const std::string& id) const;
    // The same for every mail of the folder; returns the mails that stay as they were.
    std::vector<StuckMail> RepairCutRenames() const;
    // The mails a killed run left under their check name, other than second names of their
    // "<ID>.mail": they wait, as the queued mails do, until RepairCutRenames queues them. Paths,
    // sorted.
    std::vector<std::string> MailsLeftUnderCheckName() const;

    // The search pattern of the queued mails, for the log: "<folder>*.mail".
    std::string QueuedMailsPattern() const;
    // The queued mails, read once and sorted by name: regular files (no links) named
    // "<ID>.mail" with a non-empty ID. Secured copies, temporary files and a second name of a
    // delivered mail's file "<ID>.send" are no queued mails.
    std::vector<std::string> QueuedMails() const;
    // A queued mail's name that is no regular file, links followed (a FIFO, a device, a folder,
    // a link to one of them or to nothing): a mail that cannot be read. QueuedMails leaves it
    // out and nothing opens it; it waits until a mail file stands in its place.
    struct UnreadableMail {
        std::string id;
        std::string reason;  // what stands there instead (platform::WhyNotRegularFile)
    };
    // Those of the folder, sorted by ID.
    std::vector<UnreadableMail> UnreadableQueuedMails() const;
    // Removes the temporary files an earlier run left when it was killed mid-write. Returns
    // the names removed (for the log); files that cannot be removed are left.
    std::vector<std::string> RemoveUnfinishedFiles() const;

    // Names in the folder (relative to it) for the n-th try, n from 1, of a rename that never
    // replaces a file: the ".bad" fallback "<ID>.bad", "<ID>_2.bad", ...; in BadEmails the
    // file's own name, then numbered ("BadEmails/<ID>.mail", "BadEmails/<ID>_2.mail", ...).
    static std::string BadFallbackName(const std::string& id, int n);
    static std::string BadEmailsName(const std::string& fileName, int n);
    // The name of the secured copy a delivery makes of the mail `id`.
    static std::string SecuredName(const std::string& id);
    // The mail file ID of a spool path: the file name without its final extension.
    static std::string IdOfPath(const std::string& path);

private:
    platform::Result<void> LeaveEmptyRecord(const std::string& path) const;
    // Removes, durably, the temporary names of the mail's receive commit that are second names
    // of its "<ID>.mail".
    platform::Result<void> RemoveCommitNamesOf(const std::string& id) const;
    // Why the queued file "<ID>.mail", of status `mail`, with more than one name is not sent.
    std::string OtherNamesText(const std::string& id, const struct stat& mail) const;
    // True when the check name `checkPath` and the mail's "<ID>.mail" are two names of one file.
    bool IsSecondNameOfQueued(const std::string& checkPath) const;
    // The paths, sorted, of the regular files `wanted` takes by name for which `isSecondName`
    // is false.
    std::vector<std::string> FilesApartFrom(bool (*wanted)(const std::string&),
                                            bool (AccountSpool::*isSecondName)(const std::string&) const) const;

    std::string m_folder;
    const platform::IFileIo* m_io;
};

// The files of one kind the spool keeps for the report page and the archive.
struct SpoolFileKind {
    std::string subfolder;  // "" or "BadEmails/"
    std::string extension;  // ".mail" or ".send"
    SpoolState state;
};

// Received mails in the folder, delivered ones in the folder, given-up ones in BadEmails.
const std::vector<SpoolFileKind>& ListedSpoolFileKinds();
// The files an archive run takes: delivered mails and given-up mails.
const std::vector<SpoolFileKind>& ArchivedSpoolFileKinds();
