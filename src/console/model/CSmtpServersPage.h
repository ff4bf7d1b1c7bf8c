// CSmtpServersPage: the model of the SMTP servers page. It owns the grid's values of the
// selected server (SmtpServerRows) and keeps the configuration's server list in step with the
// page's list box (ListEvents): a new server is the default when the list has none, a removed
// server's accounts are re-pointed (later servers moved up) or cleared (they used it), the
// "Default server" row moves the flag from the old default at once and cannot be switched off
// on the only default. Grid values reach the record on CommitSettings (before a selection
// change, before a test, on save). The connection test sends a real test mail through the
// server and shows the outcome as the row's value, colour and description.
// Main (UI) thread only; the test blocks for at most the server's time-out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/model/CFormViewEx.h"
#include "console/model/EditableListModel.h"
#include "console/model/ConsoleBackend.h"

class CSMTPConfig;

namespace console {

class StatusPane;

// The grid's rows of one server, as the user sees and edits them.
struct SmtpServerRows {
    std::string name;
    bool defaultServer = false;
    std::string postmaster;
    std::string host;
    int port = 25;
    bool ssl = false;
    int timeout = 60;
    std::string authMethod;  // one of AuthMethodTexts()
    std::string user;
    std::string password;
    int retries = 1;
    bool sendFromPostmaster = false;
    bool notify = false;
    bool notifySmtp = false;
    bool notifyPop3 = false;
    // The connection-test row: value, colour (RGB) and description.
    std::string testValue;
    std::uint32_t testColour = 0;
    std::string testDescription;
};

class CSmtpServersPage : public CFormViewEx, public ListEvents {
public:
    // Row names, as OnPropertyChanged hears them.
    static constexpr const char* kDescription = "Description";
    static constexpr const char* kDefaultServer = "DefaultServer";
    static constexpr const char* kAuthMethod = "AuthMethod";
    static constexpr const char* kUser = "User";
    static constexpr const char* kPassword = "Password";

    CSmtpServersPage(CMasterConfig& config, StatusPane& statusPane, ConsoleBackend& backend);

    // The list box whose entries the page reads on rename and add; attached by the window (or a
    // test) before the user acts on it.
    void AttachList(const EditableListModel& list) { m_list = &list; }
    // The server names for the list box, and the entry to select (-1: none).
    std::vector<std::string> ServerNames() const;
    int Current() const { return m_nCurrent; }

    // The rows of the current server; none while no server is selected.
    std::optional<SmtpServerRows>& Rows() { return m_rows; }
    bool UserAndPasswordEnabled() const;

    void CommitSettings() override;
    void OnPropertyChanged(const std::string& property) override;

    void OnSelectionChanged(int index) override;
    void OnItemRemoved(int index) override;
    void OnItemRenamed(int index) override;
    void OnItemAdded(int index) override;

    // Commits, sends the test mail through the current server and shows the outcome. False
    // when there was no current server.
    bool OnConnectionTest();

    // The texts of the authentication row, index = the stored method (0 "None" .. 4 "NTLM").
    static std::vector<std::string> AuthMethodTexts();

protected:
    void Fill() override;

private:
    int ServerCount() const;
    CSMTPConfig& CurrentServer();
    void ShowServer(int index);
    void ShowNoServer();
    void OnDefaultServerChanged();
    // Removes the server at `index` and keeps every account on the server it used: accounts
    // of later servers move up with them, accounts of the removed one are cleared.
    void RemoveServer(int index);

    StatusPane& m_statusPane;
    ConsoleBackend& m_backend;
    const EditableListModel* m_list = nullptr;
    int m_nCurrent = -1;
    std::optional<SmtpServerRows> m_rows;
};

}  // namespace console
