#include "logging/CLogging.h"

// Placeholder bodies until the log files are written; callers can already log.
void CLogging::WriteOldLogEntry(int, int, std::string_view, int) const noexcept {}

void CLogging::WriteTransferLog(std::string_view, std::string_view, int, long long, std::string_view,
                                std::string_view, int) const noexcept
{
}
