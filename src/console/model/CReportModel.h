// CReportModel: the console's mail list (report page). It shows the mails of one account from
// one of three sources (the spool files, the statistics database with the search text, a live
// listing of the mailbox) and runs Pull, Deliver and Delete on chosen rows through the console's
// backend, which does what the receive and delivery runs do with one mail. Each row's action
// catches its own failures: the row shows it, the next row goes on. A status shown after an
// action is read back from the backend, never assumed. Main (UI) thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleBackend.h"
#include "console/model/ConsoleServices.h"
#include "console/model/ReportRow.h"

namespace console {

class CReportModel : public CFormViewEx {
public:
    CReportModel(CMasterConfig& config, ConsoleBackend& backend, Prompt& prompt, StatusPane& statusPane);
    // Ends the mailbox session the page opened.
    ~CReportModel() override;

    // Reads the rows of `account` (null: an empty list) from `source` (MailSource), newest first.
    void ShowMails(const CAccounts* account, int source, const std::string& search);
    const std::vector<ReportRow>& Rows() const { return m_rows; }
    // The source shown last (-1 before the first ShowMails).
    int Source() const { return m_source; }

    // The actions on the rows at `selection` (indexes into Rows()). Pull and Delete remove the
    // rows whose mail left the list (Pull: the account keeps no mails on the server).
    void Pull(const std::vector<std::size_t>& selection);
    void Deliver(const std::vector<std::size_t>& selection);
    // Asks once (one text for one row, another for several); false when the answer was No.
    bool Delete(const std::vector<std::size_t>& selection);

    // Ends the mailbox session with its closing commands (deletions are committed).
    void EndMailboxSession() { m_backend.EndMailboxSession(); }

private:
    CAccounts* Account() const;
    void ReadDatabase(const CAccounts& account, const std::string& search);
    // Lists the mails in the account's mailbox into the rows; false when the listing failed
    // (the rows listed so far stay). Logs how long it took.
    bool GetPOP3Mails(const CAccounts& account, const std::string& search);
    // Runs `step` for the row; an exception becomes the row's failure. True when it succeeded.
    template <class Step>
    bool Guarded(ReportRow& row, int logKind, Step&& step);
    bool PullRow(CAccounts& account, ReportRow& row);
    bool DeliverRow(CAccounts& account, ReportRow& row);
    void Fail(ReportRow& row, const std::string& text, int logKind);
    void RemoveRows(std::vector<std::size_t> indexes);

    ConsoleBackend& m_backend;
    Prompt& m_prompt;
    StatusPane& m_statusPane;
    std::vector<ReportRow> m_rows;
    std::string m_accountName;
    int m_source = -1;
};

}  // namespace console
