// CReportModel: the console's mail list (report page). It shows the mails of one account from
// one of three sources (the spool files, the statistics database with the search text, a live
// listing of the mailbox) and runs Pull, Deliver and Delete on chosen rows through the
// engines' own steps: the receive run's storing of a mail (spool commit, statistics row,
// deletion on the server or the delete schedule), the delivery run's handling of one queued
// mail (SMTP client, retry gate, BadEmails) and the statistics database's row operations.
// Each row's action catches its own failures: the row shows it, the next row goes on. A status
// shown after an action is read back from the database or the spool, never assumed.
//
// A failed database opening switches the statistics off for this run of the program only
// (CReporting does that); the saved setting stays. Main (UI) thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/model/CFormViewEx.h"
#include "console/model/ConsoleServices.h"
#include "console/model/ReportMailbox.h"
#include "console/model/ReportRow.h"
#include "statistics/CReporting.h"

class CSorvane10App;

namespace console {

class CReportModel : public CFormViewEx {
public:
    CReportModel(CSorvane10App& app, Prompt& prompt, StatusPane& statusPane);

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
    void EndMailboxSession() { m_mailbox.End(); }

private:
    CAccounts* Account() const;
    std::string Folder(const CAccounts& account) const;
    DbConnection Database();
    // Status from the database when it knows the mail, else from the spool files.
    int StatusOf(const CAccounts& account, const std::string& id);
    void ReadFileSystem(const CAccounts& account);
    void ReadDatabase(const CAccounts& account, const std::string& search);
    void ReadMailbox(const CAccounts& account, const std::string& search);
    // The number of the row's mail in a live session, opening one again when needed; 0 when
    // the mailbox no longer holds it. Throws: CPOP3Exception.
    int LiveNumber(const CAccounts& account, const ReportRow& row);
    // Runs `step` with the live number of the row's mail; a session the server dropped is
    // opened once more and the step run again. Throws: CPOP3Exception, std::runtime_error (the
    // mail is no longer in the mailbox).
    template <class Step>
    bool OnLiveMail(const CAccounts& account, const ReportRow& row, Step&& step);
    // Runs `step` for the row; an exception becomes the row's failure. True when it succeeded.
    template <class Step>
    bool Guarded(ReportRow& row, int logKind, Step&& step);
    bool PullRow(CAccounts& account, ReportRow& row);
    bool DeliverRow(CAccounts& account, ReportRow& row);
    void DeleteRow(CAccounts& account, const ReportRow& row);
    void Fail(ReportRow& row, const std::string& text, int logKind);
    void Log(int kind, const std::string& text) const;
    void RemoveRows(std::vector<std::size_t> indexes);

    CSorvane10App& m_app;
    Prompt& m_prompt;
    StatusPane& m_statusPane;
    ReportMailbox m_mailbox;
    DbConnection m_database;
    std::vector<ReportRow> m_rows;
    std::string m_accountName;
    int m_source = -1;
};

}  // namespace console
