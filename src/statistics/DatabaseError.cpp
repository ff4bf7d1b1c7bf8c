#include "statistics/DatabaseError.h"

#include <soci/odbc/soci-odbc.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

namespace {

const char* CategoryText(soci::soci_error::error_category category)
{
    switch (category) {
    case soci::soci_error::connection_error: return "connection error";
    case soci::soci_error::invalid_statement: return "invalid statement";
    case soci::soci_error::no_privilege: return "no privilege";
    case soci::soci_error::no_data: return "no data";
    case soci::soci_error::constraint_violation: return "constraint violation";
    case soci::soci_error::unknown_transaction_state: return "unknown transaction state";
    case soci::soci_error::system_error: return "system error";
    default: return "unknown error";
    }
}

// MariaDB keeps the last statement's conditions until the next statement; SHOW ERRORS reads
// them without clearing them. Another back end, or a session that is closed or gone, gives no
// number.
long long MariaDbErrorNumber(soci::session& session)
{
    try {
        if (session.get_backend_name() != "mysql")
            return 0;
        std::string level;
        int code = 0;
        std::string text;
        session << "SHOW ERRORS LIMIT 1", soci::into(level), soci::into(code), soci::into(text);
        return session.got_data() ? code : 0;
    } catch (const std::exception&) {
        return 0;  // the original failure is what gets reported
    }
}

}  // namespace

DatabaseError DescribeDatabaseError(const std::exception& error, soci::session* session)
{
    DatabaseError described{0, "unknown error", error.what()};
    if (const auto* sqlite = dynamic_cast<const soci::sqlite3_soci_error*>(&error)) {
        described.code = sqlite->result();
        // SOCI's header puts the SQLite API into a namespace of its own.
        described.message = sqlite_api::sqlite3_errstr(sqlite->result());
    } else if (const auto* odbc = dynamic_cast<const soci::odbc_soci_error*>(&error)) {
        described.code = odbc->native_error_code();
        described.message = std::string("SQLSTATE ") + reinterpret_cast<const char*>(odbc->odbc_error_code());
    } else if (const auto* soci = dynamic_cast<const soci::soci_error*>(&error)) {
        described.message = CategoryText(soci->get_error_category());
        if (session != nullptr)
            described.code = MariaDbErrorNumber(*session);
    }
    return described;
}

bool IsDatabaseLocked(const std::exception& error)
{
    // The extended codes (SQLITE_BUSY_RECOVERY, ...) keep the primary code in their low byte.
    const auto* sqlite = dynamic_cast<const soci::sqlite3_soci_error*>(&error);
    return sqlite != nullptr && (sqlite->result() & 0xFF) == SQLITE_BUSY;
}

std::string FormatDatabaseError(std::string_view prefix, const DatabaseError& error)
{
    return std::string(prefix) + std::to_string(error.code) + " Msg: " + error.message +
           " Description: " + error.description;
}
