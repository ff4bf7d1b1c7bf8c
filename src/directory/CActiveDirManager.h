// CActiveDirManager: the member import from a directory server (Active Directory or any LDAP
// v3 server with the same attributes). It finds a server (DirectoryServers.h), logs in
// (LdapSession), reads the default naming context and searches it page by page for user
// objects; it keeps those with a name, inside an organisational unit and outside the excluded
// units, that have a usable mail address, in the directory's order. It stores nothing; every
// import asks the directory again. Made on the caller's stack around one import; main thread.
// Each wait is bounded by the settings' time-out; the servers are tried in turn until one is
// logged in to or the settings' connect time (from LoadADSI on) has passed, and the search
// then has its own bound (DirectorySettings).
// Outcomes are values: the result code, LastError() with the cause (for a failed log-in each
// server tried and the step that stopped it), and one log line to the admin log per import at
// level 1 (entries left out: level 4; the settings' notice, when there is one, at level 1).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "directory/DirectorySettings.h"
#include "directory/ImportedADUsers.h"
#include "directory/LdapSession.h"

class CLogging;

class CActiveDirManager {
public:
    enum ImportResult { ImportNoDirectory = 0, ImportDone = 1, ImportNoNamingContext = -1 };

    CActiveDirManager(const CLogging& log, DirectorySettings settings);
    CActiveDirManager(const CActiveDirManager&) = delete;
    CActiveDirManager& operator=(const CActiveDirManager&) = delete;
    virtual ~CActiveDirManager() = default;

    // Finds the servers to try; the connect time starts here. False when there is none (no
    // server configured and none in the DNS domain, or the DNS did not answer); no import
    // takes place then.
    bool LoadADSI();
    // Fills `users`. ImportDone after a search, also when the search itself failed (then the
    // list is unchanged); ImportNoDirectory when no server could be reached and logged in to;
    // ImportNoNamingContext when the naming context cannot be read.
    int ImportADUsers(std::vector<ImportedADUsers>& users);
    // The mail address of the user `distinguishedName` whose own mail attribute was empty or
    // not valid: the first valid value of that user's mail attribute, found by a search for
    // its common name. Another person of the same name never lends an address; empty when
    // none is found or no import is running.
    std::string GetADUserMail(const std::string& distinguishedName);

    // The first cause of the last failure, empty after a successful import.
    const std::string& LastError() const { return m_lastError; }

private:
    bool Connect();
    void ReadEntry(const LdapEntry& entry, std::vector<ImportedADUsers>& users);
    void Fail(const std::string& text);

    const CLogging* m_log;
    DirectorySettings m_settings;
    std::vector<std::string> m_serverUris;
    std::chrono::steady_clock::time_point m_connectDeadline;
    LdapSession m_session;
    std::string m_connectedUri;
    std::string m_namingContext;
    SearchBounds m_searchBounds;  // of the import under way
    std::string m_lastError;
};
