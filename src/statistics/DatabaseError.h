// DatabaseError: what a failed database call says, split into the parts its log line shows:
// the back end's native error code, a general message for it and the back end's own
// description. Pure functions; any thread. Nothing here logs or throws.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace soci {
class session;
}

struct DatabaseError {
    long long code = 0;       // SQLite result code, MariaDB error number, ODBC native code; 0 unknown
    std::string message;      // the general text of the code or of its kind
    std::string description;  // what the back end said
};

// Reads the parts from an exception of a database call. `session`, when given, is the session
// the call failed on: MariaDB's error number is asked from it, since SOCI's MariaDB error type
// cannot be named here (its header needs the client library's headers).
DatabaseError DescribeDatabaseError(const std::exception& error, soci::session* session);

// True for SQLite's "database is locked" (SQLITE_BUSY): another connection held a lock past
// the session's busy time-out.
bool IsDatabaseLocked(const std::exception& error);

// "<prefix><code> Msg: <message> Description: <description>", the code in decimal.
std::string FormatDatabaseError(std::string_view prefix, const DatabaseError& error);
