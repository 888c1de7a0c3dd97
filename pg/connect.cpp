#include "connect.h"

#include <libpq-fe.h>

#include <QByteArrayList>
#include <QFile>

#include "db_error.h"
#include "serverproof.h"
#include "waiting.h"

namespace pg {
namespace {

// A path that can never exist (/dev/null is no folder): given for every file
// libpq would otherwise look for in the user's folder (~/.pgpass,
// ~/.postgresql/root.crt, postgresql.crt, postgresql.key, root.crl), so that
// no such file turns "require" into certificate checks or sends a client
// certificate.
constexpr const char* kNoFile = "/dev/null/none";

QString connectionErrorText(PGconn* conn) {
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

// The fetch code reads dates and times in the ISO style. A server set up
// otherwise is switched for this session by a plain statement: DateStyle is a
// parameter the server reports, so libpq sees every change and a pooler such
// as PgBouncer keeps it for each of its clients, in transaction pooling too,
// and resets it for the next client. No start-up "options" are sent, since
// poolers refuse them. Floats need no setting: numbers in the client's tables
// are numeric, exact in any setting, and servers since 12 send float texts
// that read back to the same double. Just-in-time compiling, which costs the
// report a fifth of its time, is switched off by the role's own setting
// (docs/database.md): a session setting would be lost, or handed on to
// another client, by a transaction pooler.
void requireIsoDates(PGconn* conn) {
    const char* style = PQparameterStatus(conn, "DateStyle");
    if (style && QByteArray(style).startsWith("ISO")) return;
    PQclear(PQexec(conn, "set datestyle to ISO"));
}

struct Keywords {
    std::vector<QByteArray> storage;
    std::vector<const char*> keys;
    std::vector<const char*> values;
    void add(const char* key, QByteArray value) {
        storage.push_back(std::move(value));
        keys.push_back(key);
    }
    void finish() {
        for (const QByteArray& value : storage) values.push_back(value.constData());
        keys.push_back(nullptr);
        values.push_back(nullptr);
    }
};

// Every keyword that could otherwise come from outside the program is given.
// The host name goes with each of its addresses: libpq connects to the
// addresses (no look-up of its own, never a local socket) and checks and
// reports the server under its name.
// With an authority the server must show a certificate that it issued for
// that name (libpq checks "host", never "hostaddr") before libpq sends
// anything more, so the password goes only to a server that proved itself,
// whatever authentication it then asks for. Channel binding stays "prefer"
// either way: "require" would refuse servers that keep md5 passwords and
// PgBouncer, which offers no channel binding.
Keywords keywordsFor(const ConnectionSettings& settings, const std::vector<QByteArray>& addresses) {
    const bool checked = !settings.certificateAuthorityFile.isEmpty();
    const QByteArray host = settings.server.toUtf8();
    QByteArrayList hosts, hostaddrs;
    for (const QByteArray& address : addresses) {
        hosts.append(host);
        hostaddrs.append(address);
    }
    Keywords k;
    k.add("host", hosts.join(','));
    k.add("hostaddr", hostaddrs.join(','));
    k.add("port", QByteArray::number(settings.port));
    k.add("dbname", settings.database.toUtf8());
    k.add("user", settings.user.toUtf8());
    k.add("password", settings.password.toUtf8());
    k.add("passfile", kNoFile);
    k.add("channel_binding", "prefer");
    k.add("connect_timeout", QByteArray::number(settings.connectTimeoutSeconds));
    k.add("client_encoding", "UTF8");
    k.add("application_name", "wTalvor");
    k.add("sslmode", checked ? "verify-full" : "require");
    k.add("sslcompression", "0");
    k.add("sslcert", kNoFile);
    k.add("sslkey", kNoFile);
    k.add("sslrootcert",
          checked ? QFile::encodeName(settings.certificateAuthorityFile) : QByteArray(kNoFile));
    k.add("sslcrl", kNoFile);
    k.add("sslcrldir", kNoFile);
    k.add("sslsni", "1");
    k.add("ssl_min_protocol_version", "TLSv1.2");
    k.add("ssl_max_protocol_version", "TLSv1.3");
    k.add("gssencmode", "disable");
    k.add("target_session_attrs", "any");
    k.finish();
    return k;
}

// Polls libpq against the one deadline, so that no address gets a time of
// its own; the waiting in force may give up sooner at the user's request.
// Returns the handle as the connect left it, made or failed.
PGconn* connectBefore(const ConnectionSettings& settings, const Keywords& keywords,
                      Deadline deadline) {
    PGconn* conn = PQconnectStartParams(keywords.keys.data(), keywords.values.data(), 0);
    if (!conn) throw DbError(QStringLiteral("out of memory"));
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && status != PGRES_POLLING_OK &&
           status != PGRES_POLLING_FAILED) {
        const bool ready =
            waiting().waitForSocket(PQsocket(conn), status == PGRES_POLLING_WRITING, deadline);
        if (waiting().stopRequested()) {
            PQfinish(conn);
            throw Stopped();
        }
        if (!ready) {
            PQfinish(conn);
            throw DbError(QStringLiteral("connection to server \"%1\", port %2 failed: no answer "
                                         "within %3 seconds")
                              .arg(settings.server)
                              .arg(settings.port)
                              .arg(settings.connectTimeoutSeconds));
        }
        status = PQconnectPoll(conn);
    }
    return conn;
}

// Frees a failed connect's handle and words its failure: libpq's message,
// the password starred, or for a server that did not prove itself with a
// certificate of the authority, why, in words a user can pass to IT. A
// server that asked for the password had proved itself already.
QString failureOf(PGconn* conn, const ConnectionSettings& settings,
                  const std::vector<QByteArray>& addresses, Deadline deadline) {
    const QString failure = withoutPassword(connectionErrorText(conn), settings);
    const bool askedForPassword = PQconnectionUsedPassword(conn);
    PQfinish(conn);
    if (!settings.certificateAuthorityFile.isEmpty() && !askedForPassword) {
        const QString refusal = refusalOfUnprovenServer(settings, addresses, deadline);
        if (!refusal.isEmpty()) return refusal;
    }
    return failure.isEmpty() ? QStringLiteral("could not connect to the server") : failure;
}

}  // namespace

pg_conn* connectToAddresses(const ConnectionSettings& settings,
                            const std::vector<QByteArray>& addresses, Deadline deadline) {
    requireReadableAuthority(settings);
    PGconn* conn = connectBefore(settings, keywordsFor(settings, addresses), deadline);
    if (PQstatus(conn) != CONNECTION_OK)
        throw DbError(failureOf(conn, settings, addresses, deadline));
    requireIsoDates(conn);
    return conn;
}

}  // namespace pg
