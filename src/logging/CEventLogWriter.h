// CEventLogWriter: registration of the program as a source of the system log (syslog ident
// "Telmora Sorvane 10"). No event is written through it. One thread.
#pragma once

#include <string>

class CEventLogWriter {
public:
    explicit CEventLogWriter(std::string logName = "Application") : m_strLogName(std::move(logName)) {}
    virtual ~CEventLogWriter() = default;

    std::string m_strLogName;
    std::string m_strSourceName;
};
