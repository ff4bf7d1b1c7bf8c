/*
 * Implements the support report page. Fill makes the support id, takes the default SMTP server's
 * postmaster as sender and gathers the report's contents; OnShow only gathers them again.
 * ReadReportFiles rebuilds the gathered contents, the file names and the not-sent lines together,
 * so an index into ReportFiles finds its entry in the same gathering. Send checks the typed texts
 * with SupportReportCheck, sends, shows the outcome and blocks further sends only after a
 * confirmed one; it then replaces the lists with those of the ZIP that went.
 */
#include "console/model/CSupportReportPage.h"

#include <algorithm>
#include <filesystem>

#include "config/CMasterConfig.h"
#include "config/XmlDocument.h"
#include "console/model/PageText.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "support/PasswordMask.h"
#include "support/SupportReport.h"
#include "util/CUtility.h"
#include "util/Charset.h"

namespace console {

std::optional<int> SupportReportCheck(const std::string& sender, const std::string& errorTime,
                                      const std::string& description)
{
    // An address that CUtility::IsValidEmailAddress rejects (result 0) fails as kInvalidAddress.
    // The checks run in this order: sender, error time, description. So with all three bad, only
    // the sender's message is shown.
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
    // The id is made here and nowhere else. OnShow re-reads the files but keeps the id, so a
    // repeated attempt carries the same one.
    m_supportId = CUtility::CreateGuidText();
    // Without a default server the sender keeps its current text, which is empty at first.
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
    m_contents.emplace(support::SupportReportContents::Gather(
        support::ReportSourcesOf(Config(), m_context.programFolder), support::PasswordMask::FromConfig(Config()),
        m_context.limits));
    m_files.clear();
    for (const support::SupportReportContents::Entry& entry : m_contents->Entries())
        m_files.push_back(entry.name);
    m_notSent = m_contents->NotSentLines();
}

std::string CSupportReportPage::NotSentText() const
{
    std::string text = m_notSent.empty() ? "" : "Not sent:";
    for (const std::string& line : m_notSent)
        text += "\n" + line;
    return text;
}

std::string CSupportReportPage::CrashReportNote() const
{
    return PageText(string_id::kCrashReportsNotSent, {(std::filesystem::path(m_dataFolder) / "Logs").string()});
}

std::string CSupportReportPage::MaskedFileText(int index) const
{
    // The index points into m_files, which after Send holds the sent ZIP's names. The entry is
    // looked up by name in the freshly gathered contents, so a name not found there gives an empty
    // text.
    if (index < 0 || index >= static_cast<int>(m_files.size()) || !m_contents)
        return {};
    const std::vector<support::SupportReportContents::Entry>& entries = m_contents->Entries();
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& candidate) {
        return candidate.name == m_files[static_cast<size_t>(index)];
    });
    if (entry == entries.end())
        return {};
    auto bytes = m_contents->BytesThatGo(static_cast<size_t>(entry - entries.begin()));
    // A file that cannot be read gives its error message in place of the bytes, so the preview
    // says why.
    return bytes ? bytes.Value() : bytes.Error().text;
}

std::string CSupportReportPage::PreviewText(int index) const
{
    const std::string bytes = MaskedFileText(index);
    auto text = config::XmlFileText(bytes);
    return text ? util::RepairUtf8(text.Value()) : text.Error().text;
}

bool CSupportReportPage::Send()
{
    // After a confirmed send this returns false without any prompt; CanSend lets the window
    // disable the command beforehand.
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
    // The files are gathered again so that previews read their current state. When the outcome
    // names the ZIP's files, the lists are then overwritten with what actually went.
    ReadReportFiles();
    // The list shows what went: the server's size limit may have left more out.
    if (!outcome.files.empty()) {
        m_files = outcome.files;
        m_notSent = outcome.notSent;
    }
    return outcome.sent;
}

}  // namespace console
