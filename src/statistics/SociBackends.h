// The SOCI back ends the statistics database links in. Each library exports a C function
// that returns its factory; declaring them here keeps the client headers of MariaDB and ODBC
// (which the back ends' own headers pull in) out of our build.
#pragma once

#include <soci/soci-backend.h>

extern "C" {
soci::backend_factory const* factory_sqlite3();
soci::backend_factory const* factory_mysql();
soci::backend_factory const* factory_odbc();
}
