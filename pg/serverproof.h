#pragma once
// Whether a server proved who it is, by a certificate that the configured
// authority issued for the name the client reached it by, and when it did
// not, why, in words a user can pass to IT. libpq makes the check itself
// (sslmode verify-full) before it sends anything, but says no more than
// "certificate verify failed"; the reason is read here from a handshake of
// our own, which sends nothing but the request for TLS.
#include <QByteArray>
#include <QString>
#include <vector>

#include "connectionsettings.h"
#include "hostaddress.h"

namespace pg {

// Raises DbError when the settings name an authority file that cannot be
// read or holds no certificate, so that no server could prove itself.
void requireReadableAuthority(const ConnectionSettings& settings);

// After a failed connect with an authority: the refusal of a server at these
// addresses whose certificate the authority did not issue for its name, or
// that is out of date. Empty when the server's certificate is good (the
// connect failed for another reason) or no server answered again within the
// deadline. Raises Stopped when the user stops the wait.
QString refusalOfUnprovenServer(const ConnectionSettings& settings,
                                const std::vector<QByteArray>& addresses, Deadline deadline);

}  // namespace pg
