#pragma once
// The connect itself, after the host name has been looked up: kept apart from
// pg::Connection so that a host with several addresses can be tried without a
// name that resolves to them.
#include <QByteArray>
#include <vector>

#include "connectionsettings.h"
#include "hostaddress.h"

struct pg_conn;

namespace pg {

// A session to settings.server at these of its addresses, in order, all of
// them within the one deadline (libpq's own time-out would start again for
// each address), with ISO dates. Raises DbError with libpq's message, the
// password starred, or with a message naming the time-out.
pg_conn* connectToAddresses(const ConnectionSettings& settings,
                            const std::vector<QByteArray>& addresses, Deadline deadline);

}  // namespace pg
