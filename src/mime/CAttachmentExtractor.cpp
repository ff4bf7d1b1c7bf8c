/*
 * Reads the stored mail whole, parses it into a MIME tree under parser limits, and asks
 * PlanExtraction which parts to take out. A limit hit, a held part or an empty plan ends the pass
 * before anything is written. Otherwise TakeOut opens the account folder and its Attachments
 * child, stores each taken part, builds a copy of the message's attachment list, and commits the
 * secured copy through a temporary file. Only after that commit are the stored files kept and the
 * message's list replaced. TakeOut borrows the text, root part, settings and log callback, so they
 * must outlive Run.
 */
#include "mime/CAttachmentExtractor.h"

#include <filesystem>

#include "logging/CLogging.h"
#include "mime/AttachmentFiles.h"
#include "mime/AttachmentName.h"
#include "mime/AttachmentNotice.h"
#include "mime/AttachmentPlan.h"
#include "mime/CMessage.h"
#include "mime/MailFile.h"
#include "mime/SecuredCopy.h"
#include "platform/OpenFolder.h"
#include "platform/TempFile.h"

namespace kvSpamScanFramework {
namespace {

// The secured copy's name is the spool's; a copy left by an earlier pass makes it numbered.
constexpr int kMaxSecuredNameTries = 1000;

// Builds the outcome for a failed open, read, store or write, with no secured path.
ExtractionOutcome Unfinished(std::string cause)
{
    return {ExtractionResult::Unfinished, {}, std::move(cause)};
}

// The file name without its last extension; for example "/spool/a.b.eml" gives "a.b". It is the
// prefix of every stored attachment name.
std::string MailIdOf(const std::string& mailPath)
{
    return std::filesystem::path(mailPath).stem().string();
}

// What the pass writes once it knows what to take out: the files, then the secured copy.
class TakeOut {
public:
    // Keeps only references and a view, so nothing is copied; the caller's objects must live until
    // Run returns.
    TakeOut(const ExtractionSettings& settings, const std::function<void(const std::string&)>& log,
            std::string_view text, const _MimePart& root)
        : m_settings(settings), m_log(log), m_text(text), m_root(root)
    {
    }

    ExtractionOutcome Run(CMessage& message, const std::string& mailPath, const std::vector<TakenPart>& taken)
    {
        // Both folders written into are opened once; the Attachments folder from the account
        // folder without following a symbolic link, so a link planted there cannot send the
        // files (chosen by the mail's sender) anywhere else.
        platform::Result<platform::OpenFolder> accountFolder = platform::OpenFolder::Open(m_settings.accountFolder);
        if (!accountFolder)
            return Unfinished(accountFolder.Error().text);
        platform::Result<platform::OpenFolder> attachments =
            accountFolder.Value().OpenChildNoFollow("Attachments", true, 0700);
        if (!attachments)
            return Unfinished(attachments.Error().text);
        const std::string mailId = MailIdOf(mailPath);
        AttachmentFiles files(attachments.Value(), mailId, *m_settings.fileIo);
        // The entries are gathered in a copy, so a failure below leaves the message's own list
        // unchanged.
        std::vector<_MsgAttachment> listed = message.m_attachments;
        for (const TakenPart& part : taken) {
            platform::Result<StoredFile> stored = files.Store(m_text, *part.part, part.storedName);
            if (!stored)
                return Unfinished("storing " + part.storedName + ": " + stored.Error().text);
            const std::filesystem::path file = attachments.Value().Path() / stored.Value().name;
            m_log(" Extract attachment: " + part.type + " " + file.string());
            m_log("attachment size " + std::to_string(stored.Value().size));
            // Drops the "<id>_" prefix from the stored name; for example, with id "12ab",
            // "12ab_invoice.pdf" gives "invoice.pdf". The part's type fills the second field.
            listed.push_back({stored.Value().name.substr(mailId.size() + 1), part.type, {}, 0, 1});
        }
        // The notice gets the Attachments path joined with "<id>_", the prefix the listed names
        // lack, plus the configured postmaster.
        const AttachmentNotice notice{{}, (attachments.Value().Path() / (mailId + "_")).string(),
                                      m_settings.postmaster};
        platform::Result<std::string> secured = WriteSecured(accountFolder.Value(), taken, notice, listed);
        if (!secured)
            return Unfinished(secured.Error().text);
        // Any return before this line leaves the stored files unkept.
        files.Keep();
        message.m_attachments = std::move(listed);
        return {ExtractionResult::Done, secured.Value(), {}};
    }

private:
    platform::Result<std::string> WriteSecured(const platform::OpenFolder& folder, const std::vector<TakenPart>& taken,
                                               const AttachmentNotice& notice,
                                               const std::vector<_MsgAttachment>& listed) const
    {
        // The temporary file lies in the account folder, so the commit below is a rename within
        // one folder.
        platform::Result<platform::TempFile> file = platform::TempFile::CreateIn(folder, "secured", *m_settings.fileIo);
        if (!file)
            return file.Error();
        if (auto written = WriteSecuredCopy(m_text, m_root, taken, notice, listed,
                                            [&](std::string_view bytes) { return file.Value().Write(bytes); });
            !written)
            return written.Error();
        const std::string& name = m_settings.securedName;
        // Try 1 uses the configured name as it is; later tries use NumberedName, up to 1000 tries
        // before the commit fails.
        platform::Result<std::filesystem::path> committed = file.Value().CommitNoReplace(
            [&](int n) { return n == 1 ? name : NumberedName(name, n); }, kMaxSecuredNameTries);
        if (!committed)
            return committed.Error();
        return committed.Value().string();
    }

    const ExtractionSettings& m_settings;
    const std::function<void(const std::string&)>& m_log;
    std::string_view m_text;
    const _MimePart& m_root;
};

}  // namespace

// Builds a fresh extractor for each call; the settings are copied into it.
ExtractionOutcome ExtractMailAttachments(const ExtractionSettings& settings, const CLogging& log, CMessage& message,
                                         const std::string& mailPath)
{
    return CAttachmentExtractor(settings, log).Extract(message, mailPath);
}

void CAttachmentExtractor::Log(const std::string& text) const
{
    m_log.WriteOldLogEntry(LogLevelNormal, LogKindSend, text);
}

ExtractionOutcome CAttachmentExtractor::Extract(CMessage& message, const std::string& mailPath) const
{
    platform::Result<MailFile> mail = MailFile::Open(mailPath);
    if (!mail)
        return Unfinished("open(" + mailPath + "): " + mail.Error().text);
    const platform::Result<std::string> bytes = mail.Value().ReadAll();
    // A mail too large to be read whole cannot be judged now or later.
    if (!bytes && bytes.Error().kind == platform::FailureKind::Permanent)
        return {ExtractionResult::PastLimit, {}, "larger than " + std::to_string(MailFile::kMaxBytes) + " bytes"};
    // Any read failure that is not permanent may succeed on a later pass.
    if (!bytes)
        return Unfinished("read(" + mailPath + "): " + bytes.Error().text);
    const std::string_view text = bytes.Value();
    // The tree refers into `text`, a view of `bytes`, which lives until this function returns.
    _MimePart root;
    MimeParseLimits limits;
    root.Parse(text, limits);
    const AttachmentPlan plan = PlanExtraction(text, root, limits, m_settings);
    if (!plan.pastLimit.empty())
        return {ExtractionResult::PastLimit, {}, plan.pastLimit};
    // Nothing has been written yet, so holding the mail needs no cleanup.
    if (!plan.heldName.empty()) {
        Log("Attachment " + plan.heldName + " not judged: the attachment type lists cannot be used");
        return {ExtractionResult::Held, {}, {}};
    }
    for (const std::string& kept : plan.kept)
        Log("Attachment found but not extracted " + kept + " ");
    // The default outcome is Done with no secured path and no cause.
    if (plan.taken.empty())
        return {};
    // TakeOut holds this callback by reference; it lives until Run returns.
    const std::function<void(const std::string&)> log = [this](const std::string& line) { Log(line); };
    return TakeOut(m_settings, log, text, root).Run(message, mailPath, plan.taken);
}

}  // namespace kvSpamScanFramework
