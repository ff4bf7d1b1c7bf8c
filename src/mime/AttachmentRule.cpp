#include "mime/AttachmentRule.h"

#include <algorithm>
#include <array>

#include "mime/AttachmentName.h"
#include "mime/MimeHeaderValue.h"
#include "util/FindTextNoCase.h"
#include "util/Text.h"

namespace kvSpamScanFramework {
namespace {

constexpr std::array<std::string_view, 4> kSignatureTypes = {
    "application/pgp-signature", "application/pgp-encrypted", "application/pkcs7-signature",
    "application/x-pkcs7-signature"};
constexpr std::array<std::string_view, 2> kEncryptedMailTypes = {"application/pkcs7-mime",
                                                                 "application/x-pkcs7-mime"};

bool IsOneOf(std::string_view mediaType, const auto& types)
{
    return std::find(types.begin(), types.end(), mediaType) != types.end();
}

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

// Whether the part's Content-Transfer-Encoding is one the made-up names have always needed.
bool HasKnownEncoding(const _MimePart& part)
{
    const std::string upper = util::ToUpper(ValueOf(part, "Content-Transfer-Encoding"));
    for (const std::string_view known : {"BASE64", "QUOTED-PRINTABLE", "7BIT", "8BIT"})
        if (upper.find(known) != std::string::npos)
            return true;
    return false;
}

// The content ID as one header line gives it: the line's value when the line mentions
// "Content-ID", else nothing. A part's Content-ID thus counts only where its own line is looked
// at: the Content-Type line for a made-up name (so that name normally has none) and the last
// line of the part header. Full stops, angle brackets and at signs are dropped; a slash could
// not be part of a file name.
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

// A made-up name is named after the part's content ID too, where the part header ends with it:
// "<name before its first '.'>_<content ID>.<extension>".
std::string WithContentId(const std::string& name, const _MimePart& part)
{
    const std::string contentId =
        ContentIdOfLine(part.m_headerLines.empty() ? nullptr : &part.m_headerLines.back());
    if (contentId.empty())
        return name;
    return name.substr(0, name.find('.')) + "_" + contentId + "." + AttachmentExtension(name);
}

// The name made up for a part without a given name from its media type (or its disposition),
// or none when the part is not marked as a file or has no known transfer encoding.
std::string MadeUpName(const _MimePart& part)
{
    if (!HasKnownEncoding(part))
        return {};
    const std::string mediaType = util::ToUpper(MediaTypeOf(ValueOf(part, "Content-Type")));
    const std::string subtype = mediaType.substr(std::min(mediaType.find('/'), mediaType.size() - 1) + 1);
    const std::string disposition = ValueOf(part, "Content-Disposition");
    const std::string contentId = ContentIdOfLine(FindHeaderNamed(part, "Content-Type"));
    for (const std::string_view kind : {"APPLICATION", "IMAGE", "AUDIO", "VIDEO"})
        if (mediaType.find(kind) != std::string::npos)
            return "unknown_" + contentId + "_" + (kind == "APPLICATION" ? std::string(kind) : util::ToLower(kind)) +
                   "." + subtype;
    if (disposition.empty())
        return {};
    if (mediaType.find("TEXT") != std::string::npos)
        return "unknown_" + contentId + "_text.txt";
    return "unknown_ATTACHMENT." + util::ToUpper(disposition).substr(std::min<size_t>(6, disposition.size()));
}

struct TypeCheck {
    bool takenOut = false;
    std::string type;
};

// `asText`: only the BAD list counts, in either mode.
TypeCheck CheckTypes(const PartNames& names, bool asText, const ExtractionSettings& settings)
{
    const bool onlyGoods = settings.scanAllExceptGoods && !asText;
    for (const PartName& name : names.names) {
        const std::string decoded = TypeOfName(name.decoded);
        if (onlyGoods ? !settings.isGoodType(decoded) : settings.isBadType(decoded))
            return {true, decoded};
        // Raw forms ("=?UTF-8?Q?...?=") name no type a GOOD list could hold.
        if (onlyGoods)
            continue;
        if (const std::string raw = TypeOfName(name.raw); settings.isBadType(raw))
            return {true, raw};
    }
    return {false, names.names.empty() ? std::string() : TypeOfName(names.names.front().decoded)};
}

PartVerdict Judge(PartNames names, std::string storedName, bool asText, const ExtractionSettings& settings)
{
    PartVerdict verdict;
    verdict.names = std::move(names);
    verdict.storedName = CleanAttachmentName(storedName);
    verdict.type = TypeOfName(storedName);
    if (!verdict.names.unreadable.empty()) {
        verdict.decision = RuleDecision::TakenOut;
        return verdict;
    }
    if (!settings.canJudgeTypes) {
        verdict.decision = RuleDecision::Held;
        return verdict;
    }
    const TypeCheck check = CheckTypes(verdict.names, asText, settings);
    verdict.decision = check.takenOut ? RuleDecision::TakenOut : RuleDecision::Allowed;
    verdict.type = check.type;
    return verdict;
}

}  // namespace

std::string SentMediaType(const _MimePart& part, std::string_view defaultType)
{
    const _MimeHeaderLine* contentType = FindHeaderNamed(part, "Content-Type");
    std::string mediaType = contentType ? MediaTypeOf(contentType->value) : std::string();
    return mediaType.find('/') == std::string::npos ? std::string(defaultType) : mediaType;
}

PartVerdict JudgeLeaf(const _MimePart& part, const PartPlace& place, const ExtractionSettings& settings)
{
    const std::string mediaType = SentMediaType(part, place.defaultType);
    if (place.encryptedPayload || IsOneOf(mediaType, kSignatureTypes) ||
        (place.wholeMail && IsOneOf(mediaType, kEncryptedMailTypes)))
        return {};
    const bool asText = mediaType.starts_with("text/");
    PartNames names = NamesOfPart(part.m_headerLines);
    if (!names.names.empty() || !names.unreadable.empty()) {
        std::string first = names.names.empty() ? std::string() : names.names.front().decoded;
        return Judge(std::move(names), std::move(first), asText, settings);
    }
    const std::string madeUp = place.wholeMail ? std::string() : MadeUpName(part);
    if (madeUp.empty())
        return {};
    names.names.push_back({madeUp, madeUp, false});
    PartVerdict verdict = Judge(std::move(names), madeUp, asText, settings);
    if (verdict.decision == RuleDecision::TakenOut)
        verdict.storedName = CleanAttachmentName(WithContentId(madeUp, part));
    return verdict;
}

PartVerdict JudgeGivenNames(const _MimePart& part, const ExtractionSettings& settings)
{
    PartNames names = NamesOfPart(part.m_headerLines);
    if (names.names.empty() && names.unreadable.empty())
        return {};
    std::string first = names.names.empty() ? std::string() : names.names.front().decoded;
    return Judge(std::move(names), std::move(first), false, settings);
}

}  // namespace kvSpamScanFramework
