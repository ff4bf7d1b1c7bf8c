#include "logging/CEventLogWriter.h"

#include <syslog.h>

#include <filesystem>

#include "util/CUtility.h"

namespace {

constexpr const char* ProductTitle = "Telmora Sorvane 10";

}  // namespace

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

// A CUtility operation, kept beside the writer it drives: the utility library sits below the
// log library and cannot call into it.
int CUtility::InstallEventSource(CEventLogWriter& writer, const std::string& programPath, int install)
{
    writer.m_strSourceName = ProductTitle;
    if (install) {
        const std::string messageFile = std::filesystem::path(programPath).replace_extension("DLL").string();
        (void)writer.InstallSource(messageFile, ProductTitle);
    }
    return 0;
}
