#include "support/SupportReport.h"

#include <filesystem>

#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "support/PasswordMask.h"
#include "support/ReportFileReader.h"
#include "support/SupportArchive.h"
#include "support/SupportReportMail.h"

namespace support {

namespace {

constexpr const char* kCrLf = "\r\n";
// What the report mail takes besides its text and its ZIP: the headers and the MIME framing.
constexpr std::uint64_t kMailFraming = 8 * 1024;

// The bytes of `bytes` bytes as Base64, in lines of 76 characters and CR LF; the text counts as
// such too, in case it goes encoded.
std::uint64_t Base64Lines(std::uint64_t bytes)
{
    return (bytes + 56) / 57 * 78;
}

std::uint64_t MailBytes(std::uint64_t zipBytes, const std::string& body)
{
    return kMailFraming + Base64Lines(body.size()) + Base64Lines(zipBytes);
}

// The most the ZIP may hold in a mail of at most `sizeLimit` bytes with `body`.
std::uint64_t ZipBytesWithin(std::uint64_t sizeLimit, const std::string& body)
{
    const std::uint64_t other = kMailFraming + Base64Lines(body.size());
    return sizeLimit > other ? (sizeLimit - other) / 78 * 57 : 0;
}

std::uint64_t FileBytes(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    return error ? 0 : bytes;
}

// The ZIP of `contents`, built again without the last entry as long as it is larger than
// `zipLimit` (the contents' estimate of the compressed sizes was too low).
platform::Result<std::vector<std::string>> BuildWithin(const std::filesystem::path& zipPath,
                                                       SupportReportContents& contents, std::uint64_t zipLimit,
                                                       const std::string& whyLeftOut)
{
    for (;;) {
        auto files = BuildSupportArchive(zipPath, contents);
        if (!files || FileBytes(zipPath) <= zipLimit || !contents.LeaveOutLast(whyLeftOut))
            return files;
    }
}

// Every line end of typed text (LF, CR LF or a lone CR) as CR LF.
std::string WithCrLf(std::string_view text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            result += kCrLf;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::filesystem::path ReportZipPath(const CMasterConfig& config, const SupportContext& context)
{
    return config.m_strDataFolder + "Sorvane_Support_" +
           platform::FormatLocalTime(context.clock->Now(), "%Y_%m_%d") + ".zip";
}

// Removes the ZIP when the report is done, sent or not: it holds the logs and settings.
class ZipRemover {
public:
    explicit ZipRemover(std::filesystem::path path) : m_path(std::move(path)) {}
    ZipRemover(const ZipRemover&) = delete;
    ZipRemover& operator=(const ZipRemover&) = delete;
    ~ZipRemover()
    {
        std::error_code ignored;  // a ZIP that cannot be removed is replaced by the next report
        std::filesystem::remove(m_path, ignored);
    }

private:
    std::filesystem::path m_path;
};

}  // namespace

std::string SupportReportBody(const SupportReportRequest& request, const std::string& productTitle,
                              const std::vector<std::string>& notSent)
{
    std::string body = std::string(kCrLf) + "SupportID: " + WithCrLf(request.supportId) + kCrLf + kCrLf +
                       "Version: " + productTitle + kCrLf + kCrLf +
                       "Datum & Zeit des Fehlers: " + WithCrLf(request.errorTime) + kCrLf + kCrLf +
                       "Fehlerbeschreibung:" + kCrLf + kCrLf + WithCrLf(request.description);
    if (!notSent.empty())
        body += std::string(kCrLf) + kCrLf + "Not sent:";
    for (const std::string& line : notSent)
        body += kCrLf + WithCrLf(line);
    return body;
}

SupportReportOutcome SendSupportReport(const CMasterConfig& config, const SupportContext& context,
                                       const SupportReportRequest& request,
                                       const std::vector<std::string>& otherPasswords)
{
    const CLogging& log = *context.log;
    const std::filesystem::path zipPath = ReportZipPath(config, context);
    const ZipRemover remover(zipPath);
    PasswordMask mask = PasswordMask::FromConfig(config);
    for (const std::string& password : otherPasswords)
        mask.AddPassword(password);

    SupportReportOutcome outcome;
    SupportReportContents contents = SupportReportContents::Gather(
        ReportSourcesOf(config, context.programFolder), std::move(mask), context.limits, config.m_strDataFolder);
    auto files = BuildWithin(zipPath, contents, context.limits.zipBytes,
                             "does not fit into the report's " + ByteCountText(context.limits.zipBytes));
    if (!files) {
        outcome.message = platform::LoadString(string_id::kSupportZipFailed) + kCrLf + zipPath.string();
        log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, outcome.message + kCrLf + files.Error().text);
        return outcome;
    }
    outcome.files = std::move(files.Value());
    outcome.notSent = contents.NotSentLines();
    const std::string created = platform::LoadString(string_id::kSupportZipCreated);
    log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, created + " " + zipPath.string());

    // A server that takes smaller mails gets the ZIP without its oldest logs, and the text says so.
    const FitToSizeLimit fitToSizeLimit = [&](std::uint64_t sizeLimit) -> std::optional<std::string> {
        const std::string whyLeftOut =
            "does not fit into the " + ByteCountText(sizeLimit) + " the SMTP server takes for a mail";
        for (;;) {
            std::string body = SupportReportBody(request, context.productTitle, contents.NotSentLines());
            if (MailBytes(FileBytes(zipPath), body) <= sizeLimit)
                return body;
            const std::uint64_t zipLimit = ZipBytesWithin(sizeLimit, body);
            contents.FitTo(zipLimit, whyLeftOut);
            auto rebuilt = BuildWithin(zipPath, contents, zipLimit, whyLeftOut);
            outcome.notSent = contents.NotSentLines();
            if (!rebuilt) {  // nothing left that fits: the ZIP on disk is still the larger one
                outcome.files.clear();
                log.WriteOldLogEntry(LogLevelError, LogKindReceive,
                                     "Support Report E-Mail not sent: the report " + whyLeftOut + ", whatever is left out");
                return std::nullopt;
            }
            outcome.files = std::move(rebuilt.Value());
        }
    };
    const ReportMailResult result =
        SendSupportReportMail(config, context, kSupportSubject, request.senderEmail,
                              SupportReportBody(request, context.productTitle, outcome.notSent), zipPath.string(),
                              fitToSizeLimit);
    outcome.sent = result == ReportMailResult::Sent;
    outcome.notConfirmed = result == ReportMailResult::NotConfirmed;
    if (outcome.sent)
        outcome.message = created + kCrLf + platform::LoadString(string_id::kSupportMailSentTo) + ": " +
                          context.supportAddress;
    else if (outcome.notConfirmed)
        outcome.message = platform::LoadString(string_id::kSupportNotConfirmed) + kCrLf +
                          platform::LoadString(string_id::kSupportSecondCopy) + " " + request.supportId;
    else
        outcome.message = platform::LoadString(string_id::kSupportSendFailed);
    return outcome;
}

}  // namespace support
