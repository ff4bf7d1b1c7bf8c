// CMasterConfig: the whole configuration in memory. One instance, a member of the application
// object, never copied; every subsystem reads and changes it in place on the main thread.
// It owns its accounts (and through them their members), the server records, routing
// templates and rules, mailing lists, feeds, the plug-in manager and the task manager.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/CAccounts.h"
#include "config/CFeedSource.h"
#include "config/CMailRoutingTemplate.h"
#include "plugins/CPluginManager.h"
#include "config/CSMTPConfig.h"
#include "config/CTaskManager.h"
#include "config/CustomPreparsed.h"
#include "config/MailRoutingRule.h"
#include "config/MailingList.h"
#include "config/RecipientHeaders.h"
#include "platform/CEventLogWriter.h"
#include "logging/CLogging.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/Result.h"

enum ArchivePeriod { ArchiveDaily = 0, ArchiveWeekly = 1, ArchiveMonthly = 2 };
enum ArchiveDeleteMode { DeleteNever = 0, DeleteAfterArchiving = 1, DeleteWithoutArchiving = 2 };
enum PasswordForm { PasswordScrambled = 0, PasswordBase64 = 1 };
enum DatabaseType { DatabaseAccess = 0, DatabaseSqlServer = 1, DatabaseMySql = 2 };
enum RoutingFileAction { RoutingFileNone = -1, RoutingFileCopy = 0, RoutingFileMove = 1 };

class CMasterConfig {
public:
    CMasterConfig();
    CMasterConfig(const CMasterConfig&) = delete;
    CMasterConfig& operator=(const CMasterConfig&) = delete;
    virtual ~CMasterConfig();

    // Appends a new account with default settings whose spool folder is the data folder
    // followed by the name. The name becomes a folder name, so an empty name and names with
    // '/', "..", NUL or a leading '.' are refused.
    [[nodiscard]] platform::Result<CAccounts*> AddAccount(const std::string& name);
    CAccounts* FindAccountByName(const std::string& name) const;
    // The account that receives for an address (single-recipient dest, or a domain account's
    // domain); accounts of server type SPOP3 are passed over.
    CAccounts* FindAccountForAddress(const std::string& address) const;

    const CSMTPConfig* GetDefaultSMTPServer() const;
    // The postmaster of the default SMTP server, else of the first server, else
    // "postmaster@localhost": the sender of the notice that names extracted attachments.
    std::string NoticePostmaster() const;
    int FindSMTPServerIndex(const std::string& name) const;

    int HasActiveHeaderRules() const;
    // Whether a step needs the lists of the spam-lists file: delivery with attachment extraction
    // on or an active rule on a list (UsesSpamList) that acts at delivery; the header rules
    // before a download when they are judged and an active MailNotPull rule is on a list.
    bool DeliveryUsesSpamLists() const;
    bool HeaderRulesUseSpamLists() const;

    void FreeMailingLists();

    // --- header, mailing-list and attachment-type helpers ---
    // Appends the entry unless one of the same header name (without regard to case) exists:
    // 1 when appended, 0 when refused.
    int AddPreparsedHeader(const CustomPreparsed& entry);
    // 1 when an enabled entry has this header name (without regard to case).
    int IsPreparsedHeader(std::string_view name) const;
    // Adds the twelve recipient headers (TO, CC and BCC enabled, the others disabled), each
    // through AddPreparsedHeader, so names already listed keep their entries and flags.
    void SetDefaultPreparsedHeaders();
    // Appends a new, empty list at the end of the chain; owned by this object.
    MailingList* AddMailingList(const std::string& name);
    // Appends the address at the end of the list's addresses and counts it.
    void AddMailingListAddress(const std::string& address, MailingList* list);
    // The first list whose name equals the trimmed text without regard to case; null when none.
    MailingList* FindMailingList(std::string_view name) const;
    // Whether an attachment type (a file extension) falls under the attachment rule: with
    // ScanAllExceptGoods every type not in m_goodTypes, otherwise only the types in
    // m_badTypes. Comparisons ignore case in any script.
    bool IsAttachmentTypeBlocked(std::string_view type) const;
    // Whether the type is in m_goodTypes, and whether it is in m_badTypes, case ignored in any script: the
    // attachment extraction asks both and decides with ScanAllExceptGoods itself.
    bool IsGoodAttachmentType(std::string_view type) const;
    bool IsBadAttachmentType(std::string_view type) const;
    // Why the attachment rule cannot judge a mail now: m_spamListsFault, else
    // m_attachmentListsFault; empty when it can.
    const std::string& AttachmentRuleFault() const;
    // --- end of helpers block ---

    // --- configuration files ---
    // What reading and writing the files needs from the application. Log lines go to the
    // receive log at level 1; the program folder ends with '/'.
    struct FileContext {
        const CLogging& log;
        std::string programFolder;
        const platform::IClock& clock = platform::DefaultClock();
        // The writes of the RSS list file go through it (the system's calls; tests hand in faults).
        const platform::IFileIo& fileIo = platform::SystemFileIo();
    };
    // Why the last ReadMasterXml/ReadMasterXml2008/ReadMasterXmlOld left m_bLoaded at 0.
    enum class LoadFailure {
        None,
        Missing,
        Unreadable,  // I/O or permission error: the file may be fine, never back it up
        Unparsable,  // not well-formed: start-up keeps it under a backup name
        Incomplete,  // reading stopped half-way; not loaded, so not saved over
    };

    // The main file "TelmoraSorvane.xml" (an empty path: in the data folder). A version-8 file
    // is handed to ReadMasterXml2008. Outcome: m_bLoaded, m_loadFailure, m_strLoadError.
    void ReadMasterXml(const std::string& path, const FileContext& context);
    void ReadMasterXml2008(const std::string& path, const FileContext& context);
    // The legacy file (full path, no default).
    void ReadMasterXmlOld(const std::string& path, const FileContext& context);
    // Writes the whole configuration as "TelmoraSorvane.xml" in the data folder, atomically.
    // When the file on disk was not read completely, or entries of it were refused, it is kept
    // as a backup copy first.
    [[nodiscard]] platform::Result<void> WriteMasterXml(const FileContext& context);
    // Moves a main file that could not be parsed to "TelmoraSorvane_backup_<time>.xml" (start-up
    // does this when m_loadFailure is LoadFailure::Unparsable, never for an unreadable file).
    [[nodiscard]] platform::Result<std::string> BackupUnparsableMasterXml(const FileContext& context) const;
    // The newest "TelmoraSorvane_backup_<time>.xml" in the data folder (the time in its name
    // decides); empty when there is none.
    std::string NewestMasterXmlBackup() const;

    // "TelmoraScheduledDeleting.xml": 1 when read, 0 when missing or unusable. A file that exists
    // but cannot be taken as it is (I/O or permission error, not a regular file, past
    // platform::kWholeFileCeiling, not well-formed, another root) loads nothing and leaves its
    // path and fault in m_scheduledDeletingFault.
    int LoadScheduledDeletingXML(const FileContext& context);
    // Writes the schedules of the accounts that take part into the file as it is now,
    // atomically. Writes nothing while m_scheduledDeletingFault is set, nor when the file on
    // disk cannot be taken as it is now (which sets it): such a file is never replaced.
    [[nodiscard]] platform::Result<void> SaveScheduledDeletingXML(const FileContext& context);
    // "TelmoraSpamLists.xml" from `folder` (empty: the data folder): 1 when read, else 0. A
    // missing file (no directory entry at all) leaves the lists as they are. A file that exists
    // but cannot be taken as it is (it cannot be opened or read, also a link whose target is
    // gone; it is empty or only white space, not well-formed, has a root other than Sorvane, a
    // root child that is no list, an entry of a list that is not its item with its attribute
    // alone, or a REGEX that does not compile) leaves no lists, and the file, the reason and
    // the entry in m_spamListsFault. A TYPE is kept as ReadAttachmentType reads it; one that is
    // no type leaves the other lists in use and names its entry in m_attachmentListsFault (the
    // attachment lists are kept for the console to show). The bytes are read in one call.
    int LoadSpamListsXML(const std::string& folder, const FileContext& context);
    // Writes the attachment lists (when m_bAttachmentListsChanged) into the file of the data
    // folder as it is now, keeping its other lists, each type as ReadAttachmentType reads it;
    // never while m_spamListsFault is set, nor when the file on disk cannot be taken as it is
    // now (which sets it): such a file is never replaced or backed up. Nor while an entry is no
    // type: the failure names it. A write of the lists clears m_attachmentListsFault.
    [[nodiscard]] platform::Result<void> SaveSpamListsXML(const FileContext& context);
    // "TelmoraSorvaneRss.xml" in the data folder.
    std::string RssListPath() const;
    // "TelmoraSorvaneRss.xml" from `folder` (empty: the data folder). A missing file leaves the
    // feeds as they are. A file that exists but cannot be taken as it is (I/O or permission
    // error, not well-formed, another root, an entry without Link, an ItemKeys element that
    // does not parse) leaves no feeds, and its path and fault in m_rssListFault; the receive
    // log gets "Error loading XML document for config file <path> <fault>", or for an I/O
    // error "ReadRSSXML: MSXML EXCEPTION! <reason>". Returns 0.
    int ReadRSSXML(const std::string& folder, const FileContext& context);
    // Writes every feed into the list file of the data folder, atomically (the console's save).
    // Writes nothing while m_rssListFault is set, nor when the file on disk cannot be taken as
    // it is now (which sets it): such a file is never replaced or backed up. Every write of the
    // list is refused where it would take the file past platform::kWholeFileCeiling. A feed whose
    // entry (same Link and Destination) is still in the file keeps the run state written there:
    // a run may have written it after the console read the list.
    [[nodiscard]] platform::Result<void> SaveRSSXML(const FileContext& context);
    // Replaces only the run state (CopyRunState) of m_feeds[index] in the list file as it is
    // now, atomically; the rest of the file stays as it is. Refused as SaveRSSXML is. EntryGone
    // (nothing written) when the feed's entry (its Link and Destination) is no longer in the file.
    enum class FeedStateWrite { Written, EntryGone };
    [[nodiscard]] platform::Result<FeedStateWrite> SaveRSSFeedState(std::size_t index, const FileContext& context);

    LoadFailure m_loadFailure = LoadFailure::None;
    // Why the RSS list file cannot be read, naming it; empty when it was read or is missing.
    std::string m_rssListFault;
    // Why the scheduled-deleting file cannot be used, naming it; empty when it was read or is
    // missing.
    std::string m_scheduledDeletingFault;
    // "the spam-lists file <path> cannot be read (<reason>)"; empty when it was read or is missing.
    // While it is set nothing is judged by the (empty) lists: the steps that need them wait.
    std::string m_spamListsFault;
    // "the attachment lists of the spam-lists file <path> cannot be used (<AttachmentList> entry
    // <n>, <entry>: <how to mend it>)"; empty when each TYPE of the file read is a type. While it
    // is set the attachment rule judges nothing (the mails that need it wait); the other lists
    // are used.
    std::string m_attachmentListsFault;
    // Set when a reader refused an entry of the main file (an account whose name cannot be a
    // spool folder): the next WriteMasterXml keeps the old file as a backup copy first.
    int m_bMainFileEntriesSkipped = 0;
    // --- end of configuration files block ---

    // The data folder, ending with '/'; set by start-up (or a test) before accounts are made.
    std::string m_strDataFolder;

    std::vector<kvRSSFramework::CFeedSource> m_feeds;
    MailingList* m_mailingLists = nullptr;           // owned chain
    MailingList* m_pCurrentMailingList = nullptr;     // console selection, not owned
    MailingListAddress* m_pCurrentListAddress = nullptr;  // console selection, not owned
    CPluginManager m_pluginManager;
    CEventLogWriter m_eventLogSource;
    CTaskManager m_taskManager;
    std::string TaskUser;
    std::string TaskPassword;
    int m_bArchive = 0;
    int m_nArchivePeriod = ArchiveDaily;
    std::string m_strArchiveFolder;
    int m_bArchiveDelete = 0;
    int m_nArchiveDeleteMode = DeleteNever;
    int m_bArchiveDeleteOnly = 0;
    int m_bLogArchive = 0;
    int m_nLogArchivePeriod = ArchiveDaily;
    std::string m_strLogArchiveFolder;
    int m_bLogArchiveDelete = 0;
    int m_bLogArchiveDeleteOnly = 0;
    int m_nLogArchiveDeleteMode = DeleteNever;
    std::string sorvaneVersion;
    int poptimeout = 60;      // seconds
    int smtptimeout = 60;     // seconds
    int connecttimeout = 10;  // seconds; every wait of the directory member import
    int m_bShortenLog = 0;    // kept and written back only
    int m_nShortenLogLength = 0;
    int OldLogFormat = 1;  // logging on at all
    int LogLevel = 3;
    int m_bPasswordsBase64 = PasswordScrambled;
    std::string m_strDnsDomain;
    std::string datadir;
    std::vector<std::unique_ptr<CAccounts>> m_accounts;
    int m_nAccounts = 0;  // always m_accounts.size()
    std::string CmdLineStart;
    std::string CmdLineEnd;
    std::string CmdLineVirusCheck;
    int Hyperlink = 0;
    int AutoUpdate = 0;
    std::vector<std::string> m_badTypes;
    std::vector<std::string> m_goodTypes;
    int ScanAllExceptGoods = 1;
    int m_bAttachmentListsChanged = 0;
    int ExtractAttachments = 0;
    int ExtractAttachmentsNotifyUser = 0;
    int ExtractAttachmentsNotifyPM = 0;
    int m_bMailSizeOn = 0;
    int m_nMailSizeKB = 0;
    std::string m_strMailSizeFrom = "00:00:00";
    std::string m_strMailSizeTo = "23:59:59";
    int AutoResend = 0;
    int m_bMailLimitOn = 0;
    int m_nMailLimit = 0;
    int m_bMailSizeOnCopy = 0;
    int m_nMailSizeKBCopy = 0;
    int m_bLoaded = 0;
    std::string m_strLoadError;
    std::vector<CustomPreparsed> m_preparsed;
    int m_bModified = 0;
    int CheckUpdates = 1;
    int m_nRoutingFileAction = RoutingFileCopy;
    std::string m_strRoutingFileFolder;
    std::vector<CMailRoutingTemplate> m_routingTemplates;
    std::vector<ConditionAttributesInfo> m_editConditions;
    std::vector<MailRoutingRule> m_routingRules;
    std::vector<ConditionAttributeValue> m_editConditionValues;
    std::vector<std::string> m_regexList;
    std::vector<std::string> m_keywordList;
    std::vector<CSMTPConfig> m_smtpServers;
    int m_nMaxDeliveryRetries = 1;
    int m_bV8SendNotifications = 1;
    int m_bV8NotifyPOP3 = 1;
    int m_bV8NotifySMTP = 1;
    int m_bV8SendFromPM = 0;
    int DatabaseType = DatabaseAccess;
    int m_bWindowsAuth = 0;  // a new configuration logs in with a database user
    std::string AccessDatabase;
    std::string SqlServerUser;
    std::string SqlServerPassword;
    std::string SqlServerName;
    std::string SqlDatabase;
    int UseDatabase = 0;
    int m_bStripLeadingBlank = 1;
    int PullDuplicates = 1;

private:
    bool HasActiveListRule(bool (*acts)(int distributionType)) const;
};
