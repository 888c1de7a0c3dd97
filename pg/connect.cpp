#include "connect.h"

#include <libpq-fe.h>

#include <QByteArrayList>
#include <QFile>
#include <memory>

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
bool usesIsoDates(PGconn* conn) {
    const char* style = PQparameterStatus(conn, "DateStyle");
    return style && QByteArray(style).startsWith("ISO");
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

[[noreturn]] void failNoAnswer(const ConnectionSettings& settings) {
    throw DbError(QStringLiteral("connection to server \"%1\", port %2 failed: no answer "
                                 "within %3 seconds")
                      .arg(settings.server)
                      .arg(settings.port)
                      .arg(settings.connectTimeoutSeconds));
}

// Waits for the connection's socket within the one deadline of the connect,
// as the waiting in force waits; a stop or the deadline gives the connection
// up.
void waitForSocket(PGconn* conn, bool forWriting, const ConnectionSettings& settings,
                   Deadline deadline) {
    while (!waiting().waitForSocket(PQsocket(conn), forWriting, deadline)) {
        if (waiting().stopRequested()) throw Stopped();
        if (std::chrono::steady_clock::now() >= deadline) failNoAnswer(settings);
    }
    if (waiting().stopRequested()) throw Stopped();
}

// Polls libpq against the one deadline, so that no address gets a time of
// its own; the waiting in force may give up sooner at the user's request.
void completeConnect(PGconn* conn, const ConnectionSettings& settings, Deadline deadline) {
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && status != PGRES_POLLING_OK &&
           status != PGRES_POLLING_FAILED) {
        waitForSocket(conn, status == PGRES_POLLING_WRITING, settings, deadline);
        status = PQconnectPoll(conn);
    }
}

struct ConnectionDeleter {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
using ConnectionHandle = std::unique_ptr<PGconn, ConnectionDeleter>;

// Frees a failed connect's handle and words its failure: libpq's message,
// the password starred, or for a server that did not prove itself with a
// certificate of the authority, why, in words a user can pass to IT. A
// server that asked for the password had proved itself already.
QString failureOf(ConnectionHandle conn, const ConnectionSettings& settings,
                  const std::vector<QByteArray>& addresses, Deadline deadline) {
    const QString failure = withoutPassword(connectionErrorText(conn.get()), settings);
    const bool askedForPassword = PQconnectionUsedPassword(conn.get());
    conn.reset();
    if (!settings.certificateAuthorityFile.isEmpty() && !askedForPassword) {
        const QString refusal = refusalOfUnprovenServer(settings, addresses, deadline);
        if (!refusal.isEmpty()) return refusal;
    }
    return failure.isEmpty() ? QStringLiteral("could not connect to the server") : failure;
}

// Part of the connect, under its deadline: a server that does not answer the
// setting in time fails as one that does not answer the connect.
void requireIsoDates(PGconn* conn, const ConnectionSettings& settings, Deadline deadline) {
    if (usesIsoDates(conn)) return;
    if (!PQsendQuery(conn, "set datestyle to ISO")) throw DbError(connectionErrorText(conn));
    while (PQflush(conn) == 1) waitForSocket(conn, true, settings, deadline);
    while (PQconsumeInput(conn) && PQisBusy(conn)) waitForSocket(conn, false, settings, deadline);
    while (PGresult* result = PQgetResult(conn)) PQclear(result);
}

}  // namespace

pg_conn* connectToAddresses(const ConnectionSettings& settings,
                            const std::vector<QByteArray>& addresses, Deadline deadline) {
    requireReadableAuthority(settings);
    const Keywords keywords = keywordsFor(settings, addresses);
    ConnectionHandle conn(PQconnectStartParams(keywords.keys.data(), keywords.values.data(), 0));
    if (!conn) throw DbError(QStringLiteral("out of memory"));
    completeConnect(conn.get(), settings, deadline);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw DbError(failureOf(std::move(conn), settings, addresses, deadline));
    // Nothing the connection sends may block its thread: what the socket does
    // not take at once is flushed as the socket takes it (pg/fetch).
    PQsetnonblocking(conn.get(), 1);
    requireIsoDates(conn.get(), settings, deadline);
    return conn.release();
}

}  // namespace pg
