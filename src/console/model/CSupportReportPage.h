// CSupportReportPage: the model of the support report page. The user describes a problem (the
// sender address, when the error occurred, a description) and sends it with the program's logs
// and configuration files to the support team (support::SendSupportReport). Before sending, the
// page lists the files the report will carry (the names of the ZIP's entries), shows any of them
// as the bytes that will go, passwords masked, and names the files left out and why, so nothing
// leaves the machine unseen; it says where the crash reports are, which are never sent. After
// sending, the list is the ZIP's that went. The support id is made once, at the page's first
// display, and stays for the console's run. After a report was sent the page sends no second
// one; a failed attempt may be repeated, and so may one the server did not confirm (the box
// says a second copy may arrive under the same support id).
// It holds no settings: CommitSettings does nothing. Main (UI) thread only; Send blocks while
// the report is built and sent, the session at most the context's session limit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleServices.h"
#include "support/SupportContext.h"
#include "support/SupportReportContents.h"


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

    // The report's files as the ZIP names its entries, in the order the report adds them.
    const std::vector<std::string>& ReportFiles() const { return m_files; }
    // One line per file the report leaves out, naming it and why.
    const std::vector<std::string>& NotSent() const { return m_notSent; }
    // "Not sent:" and those lines, one a line; empty when every file goes.
    std::string NotSentText() const;
    // Where the crash reports are, which the report never carries.
    std::string CrashReportNote() const;
    // The file at `index` of ReportFiles as the bytes the report carries (passwords masked), or
    // why it cannot be read.
    std::string MaskedFileText(int index) const;
    // The same as text to show: a UTF-16 file's bytes converted, each byte that is not part of
    // UTF-8 (a log line in the Windows code page) read as Windows-1252.
    std::string PreviewText(int index) const;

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
    std::optional<support::SupportReportContents> m_contents;
    std::vector<std::string> m_files;
    std::vector<std::string> m_notSent;
    bool m_bSent = false;
};

}  // namespace console
