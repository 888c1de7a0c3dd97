#pragma once
// The connection settings built into the client (CMake cache options), in a
// library of their own: a client for another directory server or port
// compiles this one file again and relinks.
#include "pg/connection.h"

namespace builtin {

pg::ConnectionSettings companySettings();    // before the login re-points it
pg::ConnectionSettings directorySettings();  // the directory database vek_mob

}  // namespace builtin
