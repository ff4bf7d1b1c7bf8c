#include "mime/CAttachmentExtractor.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "logging/CLogging.h"
#include "mime/AttachmentName.h"
#include "mime/AttachmentNotice.h"
#include "mime/CMessage.h"
#include "mime/MailFile.h"
#include "mime/MimeHeaderValue.h"
#include "platform/OpenFolder.h"
#include "util/CUtility.h"
#include "util/FindTextNoCase.h"
#include "platform/TempFile.h"
#include "util/Text.h"

namespace kvSpamScanFramework {
namespace {

constexpr size_t kMaxFileNameBytes = 255;
constexpr size_t kMaxExtensionBytes = 32;
// Encoded input handed to a decoder at a time; a multiple of 4 for Base64.
constexpr size_t kDecodeChunk = 1 << 20;

// Content-Transfer-Encoding codes; a part without one of them is never taken out.
enum class TransferEncoding { Unknown, Base64, QuotedPrintable, Plain };

struct PartFacts {
    std::string name;  // as the mail gives it, or made up from the type
    bool typed = false;
    TransferEncoding encoding = TransferEncoding::Unknown;
};

struct Extraction {
    const _MimePart* part = nullptr;
    std::string name;  // clean
    std::string extension;
    TransferEncoding encoding = TransferEncoding::Unknown;
};

const _MimeHeaderLine* FindHeaderNamed(const _MimePart& part, std::string_view name)
{
    for (const _MimeHeaderLine& line : part.m_headerLines)
        if (util::EqualsNoCase(line.name, name))
            return &line;
    return nullptr;
}

std::string ValueOf(const _MimePart& part, std::string_view name)
{
    const _MimeHeaderLine* line = FindHeaderNamed(part, name);
    return line ? line->value : std::string();
}

std::string FileNameOf(const _MimePart& part, std::string_view headerName)
{
    const _MimeHeaderLine* line = FindHeaderNamed(part, headerName);
    return line ? CUtility::GetHeaderFileName(line->name + ": " + line->value) : std::string();
}

TransferEncoding EncodingOf(std::string_view value)
{
    const std::string upper = util::ToUpper(value);
    if (upper.find("BASE64") != std::string::npos)
        return TransferEncoding::Base64;
    if (upper.find("QUOTED-PRINTABLE") != std::string::npos)
        return TransferEncoding::QuotedPrintable;
    if (upper.find("7BIT") != std::string::npos || upper.find("8BIT") != std::string::npos)
        return TransferEncoding::Plain;
    return TransferEncoding::Unknown;
}

// The content ID as one header line gives it: the line's value when the line mentions
// "Content-ID", else nothing. A part's Content-ID thus counts only where its own line is looked
// at: the Content-Type line for a made-up name (so that name normally has none) and the last
// line of the part header, where the decision is taken. Full stops, angle brackets and at
// signs are dropped; a slash could not be part of a file name.
std::string ContentIdOfLine(const _MimeHeaderLine* line)
{
    if (line == nullptr)
        return {};
    const std::string text = line->name + ": " + line->value;
    if (SearchTextNoCase(text, "Content-ID") == std::string::npos)
        return {};
    std::string id = util::ToUpper(util::Trim(line->value));
    std::erase_if(id, [](char c) { return c == '.' || c == '<' || c == '>' || c == '@'; });
    std::replace(id.begin(), id.end(), '/', '_');
    std::replace(id.begin(), id.end(), '\\', '_');
    return id;
}

const _MimeHeaderLine* LastHeaderLine(const _MimePart& part)
{
    return part.m_headerLines.empty() ? nullptr : &part.m_headerLines.back();
}

// A blocked part whose name was made up ("unknown...") is named after its content ID too:
// "<name before its first '.'>_<content ID>.<extension>".
std::string WithContentId(const std::string& name, const std::string& contentId, const std::string& extension)
{
    if (contentId.empty() || !util::StartsWithNoCase(name, "unknown"))
        return name;
    return name.substr(0, name.find('.')) + "_" + contentId + "." + extension;
}

// The file name a part is known by: its Content-Type name, else its Content-Disposition file
// name, else one made up from its media type.
PartFacts FactsOf(const _MimePart& part)
{
    PartFacts facts;
    facts.encoding = EncodingOf(ValueOf(part, "Content-Transfer-Encoding"));
    const std::string mediaType = util::ToUpper(MediaTypeOf(ValueOf(part, "Content-Type")));
    const std::string subtype = mediaType.substr(std::min(mediaType.find('/'), mediaType.size() - 1) + 1);
    static constexpr std::string_view kFileTypes[] = {"APPLICATION", "IMAGE", "AUDIO", "VIDEO"};
    std::string_view fileType;
    for (const std::string_view type : kFileTypes)
        if (mediaType.find(type) != std::string::npos) {
            fileType = type;
            break;
        }
    const bool isText = fileType.empty() && mediaType.find("TEXT") != std::string::npos;
    facts.typed = !fileType.empty();
    facts.name = FileNameOf(part, "Content-Type");
    if (!fileType.empty())
        std::replace(facts.name.begin(), facts.name.end(), ' ', '_');

    const std::string disposition = ValueOf(part, "Content-Disposition");
    if (!disposition.empty()) {
        facts.typed = true;
        if (facts.name.empty())
            facts.name = FileNameOf(part, "Content-Disposition");
    }
    const std::string contentId = ContentIdOfLine(FindHeaderNamed(part, "Content-Type"));
    if (facts.name.empty() && !fileType.empty()) {
        std::string kind = fileType == "APPLICATION" ? "APPLICATION" : util::ToLower(fileType);
        facts.name = "unknown_" + contentId + "_" + kind + "." + subtype;
    } else if (facts.name.empty() && isText) {
        facts.name = "unknown_" + contentId + "_text.txt";
    } else if (facts.name.empty() && !disposition.empty()) {
        facts.name = "unknown_ATTACHMENT." + util::ToUpper(disposition).substr(std::min<size_t>(6, disposition.size()));
    }
    return facts;
}

void CollectLeaves(const _MimePart& part, std::vector<const _MimePart*>& leaves)
{
    for (const auto& child : part.m_children) {
        if (child->IsMultipart())
            CollectLeaves(*child, leaves);
        else
            leaves.push_back(child.get());
    }
}

// Why the pass must not go on, or nothing. A message part (forwarded mail, delivery report)
// is not looked into, so its attachments would slip through: the mail is left whole instead.
std::optional<std::string> AbandonReason(const _MimePart& part, bool isRoot)
{
    if (util::StartsWithNoCase(MediaTypeOf(ValueOf(part, "Content-Type")), "message/"))
        return "error extract attachment: message part " + ValueOf(part, "Content-Type") + " is not examined";
    const std::string version = ValueOf(part, "MIME-Version");
    if (!isRoot && !version.empty() && std::atof(version.c_str()) < 1.0)
        return "error extract attachment mime version: " + version;
    for (const auto& child : part.m_children)
        if (auto reason = AbandonReason(*child, false))
            return reason;
    return std::nullopt;
}

// The part's body without the line break that belongs to the delimiter after it.
std::string_view BodyOf(std::string_view text, const _MimePart& part)
{
    std::string_view body = text.substr(part.m_body, part.m_bodyEnd - part.m_body);
    if (part.m_bodyEnd < text.size() && !body.empty() && body.back() == '\n') {
        body.remove_suffix(1);
        if (!body.empty() && body.back() == '\r')
            body.remove_suffix(1);
    }
    return body;
}

bool IsBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

platform::Result<void> WriteBase64(platform::TempFile& file, std::string_view body)
{
    std::string pending;
    pending.reserve(kDecodeChunk + 4);
    for (const char c : body) {
        if (!IsBase64Character(c))
            continue;
        pending += c;
        if (pending.size() >= kDecodeChunk) {
            if (auto written = file.Write(CUtility::Base64Decode(pending).bytes); !written)
                return written;
            pending.clear();
        }
    }
    return file.Write(CUtility::Base64Decode(pending).bytes);
}

// Decodes whole lines at a time so no escape or soft line break is split; an LF-only soft
// line break is given its CR so the decoder knows it.
platform::Result<void> WriteQuotedPrintable(platform::TempFile& file, std::string_view body)
{
    std::string pending;
    while (!body.empty()) {
        const size_t lf = body.find('\n');
        std::string_view line = body.substr(0, lf == std::string_view::npos ? body.size() : lf + 1);
        body.remove_prefix(line.size());
        if (line.size() >= 2 && line.substr(line.size() - 2) == "=\n") {
            pending.append(line.substr(0, line.size() - 1)).append("\r\n");
        } else {
            pending.append(line);
        }
        if (pending.size() >= kDecodeChunk || body.empty()) {
            if (auto written = file.Write(CUtility::QPDecode(pending).bytes); !written)
                return written;
            pending.clear();
        }
    }
    return {};
}

platform::Result<void> WriteDecoded(platform::TempFile& file, std::string_view body, TransferEncoding encoding)
{
    if (encoding == TransferEncoding::Base64)
        return WriteBase64(file, body);
    if (encoding == TransferEncoding::QuotedPrintable)
        return WriteQuotedPrintable(file, body);
    return file.Write(body);
}

std::string BaseNameOf(const std::string& mailPath)
{
    return std::filesystem::path(mailPath).stem().string();
}

// "<id>_<name>", or "<id>_Unknown_<unique>.<extension>" when that is no valid file name length.
std::string TargetNameOf(const std::string& baseName, const Extraction& extraction)
{
    std::string name = baseName + "_" + extraction.name;
    if (name.size() <= kMaxFileNameBytes)
        return name;
    return baseName + "_Unknown_" + CUtility::CreateUniqueName() + "." +
           CleanAttachmentName(extraction.extension.substr(0, kMaxExtensionBytes));
}

// Never replaces a file: a taken name gets "_2", "_3"... before its extension.
platform::Result<std::filesystem::path> CommitNoReplace(platform::TempFile& file, const std::string& name)
{
    constexpr int kMaxNameTries = 1000;
    return file.CommitNoReplace([&](int n) { return n == 1 ? name : NumberedName(name, n); }, kMaxNameTries);
}

}  // namespace

ExtractionOutcome ExtractMailAttachments(const ExtractionSettings& settings, const CLogging& log, CMessage& message,
                                         const std::string& mailPath)
{
    CAttachmentExtractor extractor(settings, log);
    const int result = extractor.Extract(message, mailPath);
    return {result, extractor.SecuredPath()};
}

int CAttachmentExtractor::Extract(CMessage& message, const std::string& mailPath)
{
    m_securedPath.clear();
    auto log = [&](const std::string& text) { m_log.WriteOldLogEntry(LogLevelNormal, LogKindSend, text); };

    platform::Result<MailFile> mail = MailFile::Open(mailPath);
    if (!mail) {
        log("CMessage Open mail file " + mailPath + "  failed " + mail.Error().text + ":");
        return kExtractionAbandoned;
    }
    const platform::Result<std::string> bytes = mail.Value().ReadAll();
    if (!bytes) {
        log("CMessage read mail file " + mailPath + "  failed " + bytes.Error().text + ":");
        return kExtractionAbandoned;
    }
    const std::string_view text = bytes.Value();
    _MimePart root;
    root.Parse(text);
    if (!root.IsMultipart() || root.m_children.empty())
        return kExtractionDone;
    if (const auto reason = AbandonReason(root, true)) {
        log(*reason);
        return kExtractionAbandoned;
    }

    std::vector<Extraction> extractions;
    std::vector<const _MimePart*> leaves;
    CollectLeaves(root, leaves);
    for (const _MimePart* leaf : leaves) {
        const PartFacts facts = FactsOf(*leaf);
        if (facts.name.empty() || !facts.typed || facts.encoding == TransferEncoding::Unknown)
            continue;
        Extraction extraction{leaf, CleanAttachmentName(facts.name), {}, facts.encoding};
        extraction.extension = AttachmentExtension(extraction.name);
        if (!m_settings.canJudgeTypes) {
            log("Attachment " + extraction.name + " not judged: the attachment type lists cannot be read");
            return kExtractionHeld;
        }
        if (!m_settings.isTypeBlocked(extraction.extension)) {
            log("Attachment found but not extracted " + extraction.name + " ");
            continue;
        }
        extraction.name = CleanAttachmentName(
            WithContentId(extraction.name, ContentIdOfLine(LastHeaderLine(*leaf)), extraction.extension));
        extractions.push_back(std::move(extraction));
    }
    if (extractions.empty())
        return kExtractionDone;

    // Both folders written into are opened once; the Attachments folder from the account
    // folder without following a symbolic link, so a link planted there cannot send the
    // decoded files (chosen by the mail's sender) anywhere else.
    const platform::Result<platform::OpenFolder> accountFolder = platform::OpenFolder::Open(m_settings.accountFolder);
    if (!accountFolder) {
        log("error extract attachment: " + accountFolder.Error().text);
        return kExtractionAbandoned;
    }
    const platform::Result<platform::OpenFolder> attachments =
        accountFolder.Value().OpenChildNoFollow("Attachments", true, 0700);
    if (!attachments) {
        log("error extract attachment: " + attachments.Error().text);
        return kExtractionAbandoned;
    }
    const std::filesystem::path& attachmentFolder = attachments.Value().Path();
    const std::string baseName = BaseNameOf(mailPath);

    std::vector<_MsgAttachment> entries;
    for (const Extraction& extraction : extractions) {
        platform::Result<platform::TempFile> file = platform::TempFile::CreateIn(attachments.Value(), "extract");
        platform::Result<void> written = file ? WriteDecoded(file.Value(), BodyOf(text, *extraction.part),
                                                             extraction.encoding)
                                              : platform::Result<void>(file.Error());
        if (!written) {
            log("error extract attachment: " + (attachmentFolder / extraction.name).string() + " " +
                written.Error().text);
            return kExtractionAbandoned;
        }
        const std::string target = TargetNameOf(baseName, extraction);
        log(" Extract attachment: " + extraction.extension + " " + (attachmentFolder / target).string());
        log("attachment size " + std::to_string(file.Value().Size()));
        std::string finalName = target;
        if (file.Value().Size() == 0) {
            file.Value().Discard();
        } else {
            platform::Result<std::filesystem::path> committed = CommitNoReplace(file.Value(), target);
            if (!committed) {
                log("error extract attachment: " + (attachmentFolder / target).string() + " " +
                    committed.Error().text);
                return kExtractionAbandoned;
            }
            finalName = committed.Value().filename().string();
        }
        entries.push_back({finalName.substr(baseName.size() + 1), extraction.extension, {}, 0, 1});
    }

    // The secured copy: the mail without the parts taken out, the notice part inserted before
    // the closing delimiter of the top-level multipart (or at the end when that is missing).
    platform::Result<platform::TempFile> secured = platform::TempFile::CreateIn(accountFolder.Value(), "secured");
    if (!secured) {
        log("CMessage Open mail file " + (accountFolder.Value().Path() / m_settings.securedName).string() +
            "  failed " + secured.Error().text + ":");
        return kExtractionAbandoned;
    }
    size_t position = 0;
    for (const Extraction& extraction : extractions) {
        const std::string_view kept = text.substr(position, extraction.part->m_delimiter - position);
        position = extraction.part->m_bodyEnd;
        if (auto written = secured.Value().Write(kept); !written) {
            log("error extract attachment: " + written.Error().text);
            return kExtractionAbandoned;
        }
    }
    const size_t noticePosition = root.m_children.back()->m_bodyEnd;
    std::vector<_MsgAttachment> listed = message.m_attachments;
    listed.insert(listed.end(), entries.begin(), entries.end());
    AttachmentNotice notice{root.m_boundary, (attachmentFolder / (baseName + "_")).string(), m_settings.postmaster};
    std::string tail(text.substr(position, noticePosition - position));
    if (noticePosition == text.size() && !tail.empty() && tail.back() != '\n')
        tail += "\r\n";
    tail += notice.Text(listed);
    tail += noticePosition == text.size() ? notice.ClosingDelimiter() : std::string(text.substr(noticePosition));
    if (auto written = secured.Value().Write(tail); !written) {
        log("error extract attachment: " + written.Error().text);
        return kExtractionAbandoned;
    }
    platform::Result<std::filesystem::path> committed = CommitNoReplace(secured.Value(), m_settings.securedName);
    if (!committed) {
        log("error extract attachment: " + committed.Error().text);
        return kExtractionAbandoned;
    }
    m_securedPath = committed.Value().string();
    message.m_attachments = std::move(listed);
    return kExtractionDone;
}

}  // namespace kvSpamScanFramework
