// CEventLogWriter: registration of the program as a source of the system log. On Linux the
// system log is syslog and registering a source means opening syslog with the source name as
// its ident ("Telmora Sorvane 10"); nothing is written to any store, and no event is ever
// written through this class. One instance registers (CMasterConfig::m_eventLogSource); the
// application holds a second that never does. Calls on one instance are serialised by its
// lock; nothing throws.
#pragma once

#include <mutex>
#include <string>

class CEventLogWriter {
public:
    explicit CEventLogWriter(std::string logName = "Application") : m_strLogName(std::move(logName)) {}
    CEventLogWriter(const CEventLogWriter&) = delete;
    CEventLogWriter& operator=(const CEventLogWriter&) = delete;
    // Closes the syslog connection when this instance opened it.
    virtual ~CEventLogWriter();

    // Registers `source` as this writer's source: opens syslog with it as the ident, so
    // anything the process writes to syslog carries the program's name. The message file has
    // no counterpart on Linux and is kept only for the caller's information. Returns 1.
    int InstallSource(const std::string& messageFile, const std::string& source);
    bool IsRegistered() const;

    std::string m_strServerName;   // empty: the local system
    std::string m_strSourceName;
    std::string m_strLogName;
    std::string m_strMessageFile;

private:
    mutable std::mutex m_lock;
    // syslog keeps the ident pointer it is given, so the text lives here as long as the
    // registration does.
    std::string m_ident;
    bool m_bRegistered = false;
};
