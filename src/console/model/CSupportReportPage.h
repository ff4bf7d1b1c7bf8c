// CSupportReportPage: the model of the support report page. The user describes a problem (the
// sender address, when the error occurred, a description) and sends it with the program's logs
// and configuration files to the support team (support::SendSupportReport). Before sending, the
// page lists the files the report will carry and shows any of them as it will be sent, with the
// passwords of the configuration masked, so nothing leaves the machine unseen. The support id
// is made once, at the page's first display, and stays for the console's run. After a report
// was sent the page sends no second one; a failed attempt may be repeated, and so may one the
// server did not confirm (the box says a second copy may arrive under the same support id).
// It holds no settings: CommitSettings does nothing. Main (UI) thread only; Send blocks while
// the report is built and sent, the session at most the context's session limit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleServices.h"
#include "support/SupportContext.h"


namespace console {

// The first failing check of the typed texts, as its message string id: the sender must be a
// valid address (or several joined by ';'), the error time and the description must not be
// empty (blanks count as text). No value when every check passes.
std::optional<int> SupportReportCheck(const std::string& sender, const std::string& errorTime,
                                      const std::string& description);

class CSupportReportPage : public CFormViewEx {
public:
    // `dataFolder`: the folder whose files the report carries. `context`: where and how the
    // report is sent (the log writer, title and computer name of the program, the support
    // address).
    CSupportReportPage(CMasterConfig& config, std::string dataFolder, Prompt& prompt,
                       support::SupportContext context);

    // Reads the list of the report's files again (a log may have been started since).
    void OnShow() override;

    const std::string& SupportId() const { return m_supportId; }
    const std::string& Sender() const { return m_sender; }
    void SetSender(std::string sender) { m_sender = std::move(sender); }
    const std::string& ErrorTime() const { return m_errorTime; }
    void SetErrorTime(std::string text) { m_errorTime = std::move(text); }
    const std::string& Description() const { return m_description; }
    void SetDescription(std::string text) { m_description = std::move(text); }

    // The report's files, relative to the data folder, in the order the report adds them; the
    // reason instead when the folder cannot be read.
    const std::vector<std::string>& ReportFiles() const { return m_files; }
    const std::string& ReportFilesError() const { return m_filesError; }
    // The file at `index` of ReportFiles as the report carries it (passwords masked), or why
    // it cannot be read.
    std::string MaskedFileText(int index) const;

    // Checks the texts (a failing check shows its message and sends nothing), then sends the
    // report and shows its outcome. False when nothing was sent.
    bool Send();
    bool CanSend() const { return !m_bSent; }

protected:
    void Fill() override;

private:
    void ReadReportFiles();

    std::string m_dataFolder;
    Prompt& m_prompt;
    support::SupportContext m_context;
    std::string m_supportId;
    std::string m_sender;
    std::string m_errorTime;
    std::string m_description;
    std::vector<std::string> m_files;
    std::string m_filesError;
    bool m_bSent = false;
};

}  // namespace console
