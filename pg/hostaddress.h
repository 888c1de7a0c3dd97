#pragma once
// The one server a connection goes to: a single host name or IP address,
// looked up by the client itself so that the whole connect, look-up included,
// keeps one time-out.
#include <QByteArray>
#include <QString>
#include <vector>

#include "deadline.h"

namespace pg {

// Why a server value names no single host to reach over TCP, as the end of a
// sentence about it ("is empty"): empty (libpq would go to PGHOST or a local
// Unix socket, without SSL), a socket folder, a list of hosts, or anything
// else that is no host name or IP address. Empty when the value is one host
// name or address.
QString whyNotOneHost(const QString& server);

// The numeric addresses of one host name or IP address, in the order the
// system's resolver gives them; raises DbError when the name does not resolve
// or the look-up outlasts the deadline.
std::vector<QByteArray> addressesOf(const QString& host, Deadline deadline);

}  // namespace pg
