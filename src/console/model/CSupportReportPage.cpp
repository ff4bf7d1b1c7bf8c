#include "console/model/CSupportReportPage.h"

#include <filesystem>

#include "config/CMasterConfig.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "support/PasswordMask.h"
#include "support/SupportArchive.h"
#include "support/SupportReport.h"
#include "util/CUtility.h"

namespace console {

std::optional<int> SupportReportCheck(const std::string& sender, const std::string& errorTime,
                                      const std::string& description)
{
    if (sender.empty() || CUtility::IsValidEmailAddress(sender) == 0)
        return string_id::kInvalidAddress;
    if (errorTime.empty())
        return string_id::kSupportNoErrorTime;
    if (description.empty())
        return string_id::kSupportNoDescription;
    return std::nullopt;
}

CSupportReportPage::CSupportReportPage(CMasterConfig& config, std::string dataFolder, Prompt& prompt,
                                       support::SupportContext context)
    : CFormViewEx(config), m_dataFolder(std::move(dataFolder)), m_prompt(prompt), m_context(std::move(context))
{
}

void CSupportReportPage::Fill()
{
    m_supportId = CUtility::CreateGuidText();
    if (const CSMTPConfig* server = Config().GetDefaultSMTPServer())
        m_sender = server->Postmaster;
    ReadReportFiles();
}

void CSupportReportPage::OnShow()
{
    ReadReportFiles();
}

void CSupportReportPage::ReadReportFiles()
{
    m_files.clear();
    m_filesError.clear();
    const std::filesystem::path folder = m_dataFolder;
    auto files = support::SupportReportFiles(folder);
    if (!files) {
        m_filesError = files.Error().text;
        return;
    }
    for (const std::filesystem::path& file : files.Value())
        m_files.push_back(file.lexically_relative(folder).string());
}

std::string CSupportReportPage::MaskedFileText(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_files.size()))
        return {};
    const std::filesystem::path file = std::filesystem::path(m_dataFolder) / m_files[static_cast<size_t>(index)];
    auto text = support::MaskedReportText(file, support::PasswordMask::FromConfig(Config()));
    return text ? text.Value() : text.Error().text;
}

bool CSupportReportPage::Send()
{
    if (m_bSent)
        return false;
    if (const auto failed = SupportReportCheck(m_sender, m_errorTime, m_description)) {
        m_prompt.Show(platform::LoadString(*failed), PromptIcon::Exclamation);
        return false;
    }
    const support::SupportReportOutcome outcome =
        support::SendSupportReport(Config(), m_context, {m_supportId, m_sender, m_errorTime, m_description});
    m_prompt.Show(outcome.message, outcome.sent          ? PromptIcon::Information
                                   : outcome.notConfirmed ? PromptIcon::Exclamation
                                                          : PromptIcon::Error);
    // A failed attempt (no server, a refused mail) can be repeated once the cause is mended,
    // and so can one not confirmed: the message says a second copy may arrive.
    m_bSent = outcome.sent;
    ReadReportFiles();
    return outcome.sent;
}

}  // namespace console
