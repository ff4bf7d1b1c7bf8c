#include "support/SupportReport.h"

#include <filesystem>

#include "config/CMasterConfig.h"
#include "logging/CLogging.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "support/PasswordMask.h"
#include "support/SupportArchive.h"
#include "support/SupportReportMail.h"

namespace support {

namespace {

constexpr const char* kCrLf = "\r\n";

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

// Removes the ZIP when the report is done, sent or not: it holds every log of the data folder.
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

std::string SupportReportBody(const SupportReportRequest& request, const std::string& productTitle)
{
    return std::string(kCrLf) + "SupportID: " + WithCrLf(request.supportId) + kCrLf + kCrLf +
           "Version: " + productTitle + kCrLf + kCrLf + "Datum & Zeit des Fehlers: " + WithCrLf(request.errorTime) +
           kCrLf + kCrLf + "Fehlerbeschreibung:" + kCrLf + kCrLf + WithCrLf(request.description);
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
    auto files = BuildSupportArchive(zipPath, config.m_strDataFolder, mask);
    if (!files) {
        outcome.message = platform::LoadString(string_id::kSupportZipFailed) + kCrLf + zipPath.string();
        log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, outcome.message + kCrLf + files.Error().text);
        return outcome;
    }
    outcome.files = std::move(files.Value());
    const std::string created = platform::LoadString(string_id::kSupportZipCreated);
    log.WriteOldLogEntry(LogLevelNormal, LogKindReceive, created + " " + zipPath.string());

    const ReportMailResult result = SendSupportReportMail(config, context, kSupportSubject, request.senderEmail,
                                                          SupportReportBody(request, context.productTitle),
                                                          zipPath.string());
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
