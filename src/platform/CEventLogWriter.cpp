#include "platform/CEventLogWriter.h"

#include <syslog.h>

CEventLogWriter::~CEventLogWriter()
{
    std::lock_guard lock(m_lock);
    if (m_bRegistered)
        closelog();
}

int CEventLogWriter::InstallSource(const std::string& messageFile, const std::string& source)
{
    std::lock_guard lock(m_lock);
    m_strMessageFile = messageFile;
    m_strSourceName = source;
    const bool reopen = m_bRegistered && m_ident != source;
    if (reopen)
        closelog();  // syslog may still point at the old ident text; let go of it first
    if (!m_bRegistered || reopen) {
        m_ident = source;
        // No LOG_NDELAY: the connection to the log daemon is made by the first message, and the
        // program writes none.
        openlog(m_ident.c_str(), LOG_PID, LOG_USER);
        m_bRegistered = true;
    }
    return 1;
}

bool CEventLogWriter::IsRegistered() const
{
    std::lock_guard lock(m_lock);
    return m_bRegistered;
}
