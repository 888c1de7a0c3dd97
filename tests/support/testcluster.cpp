/*
 * Connects to the test cluster as the superuser over its Unix socket, with the cluster's location
 * read once from the environment. On that it builds SQL execution, schema files and the
 * drop-and-recreate of scratch databases. Each plain call opens its own connection and closes it
 * on return. OtherSession keeps two connections instead: one sends a statement without waiting for
 * it, and the other polls pg_stat_activity to see whether that statement waits for a lock. Its
 * finish drains the first connection's results.
 */
#include "testcluster.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace testsupport {
namespace {

// An empty value counts as unset, and abort stops the whole test program rather than one test.
QString requiredEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) {
        fprintf(stderr, "%s is not set: run the tests through scripts/test\n", name);
        std::abort();
    }
    return QString::fromUtf8(value);
}

using ConnPtr = std::unique_ptr<PGconn, decltype(&PQfinish)>;

ConnPtr superuserConnection(const QString& database) {
    const QByteArray host = cluster().socketDir.toUtf8();
    const QByteArray port = QByteArray::number(cluster().port);
    const QByteArray db = database.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "client_encoding", nullptr};
    const char* values[] = {host.constData(), port.constData(), db.constData(),
                            "postgres",       "UTF8",           nullptr};
    // conn owns the connection before the status check, so the connection is finished on the
    // throwing path too.
    ConnPtr conn(PQconnectdbParams(keys, values, 0), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("superuser connection: " +
                                 std::string(PQerrorMessage(conn.get())));
    return conn;
}

QString runOn(PGconn* conn, const QString& sql, bool wantScalar) {
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn, sql.toUtf8().constData()),
                                                         &PQclear);
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("superuser SQL failed: " + std::string(PQerrorMessage(conn)));
    // Gives an empty string when no scalar was asked for or when the query returned no rows.
    if (!wantScalar || PQntuples(result.get()) == 0) return QString();
    return QString::fromUtf8(PQgetvalue(result.get(), 0, 0));
}

// A new connection per call, so session settings made in one call do not reach the next.
QString run(const QString& database, const QString& sql, bool wantScalar) {
    return runOn(superuserConnection(database).get(), sql, wantScalar);
}

}  // namespace

// conn stays busy with its pending statement until finish, so the lock check needs the second
// connection.
struct OtherSession::Private {
    ConnPtr conn;
    ConnPtr monitor;  // watches conn's statement in pg_stat_activity
    bool waiting = false;
};

OtherSession::OtherSession(const QString& database)
    : d_(new Private{superuserConnection(database), superuserConnection(database)}) {}

OtherSession::~OtherSession() = default;

void OtherSession::start(const QString& sql) {
    PGconn* conn = d_->conn.get();
    if (!PQsendQuery(conn, sql.toUtf8().constData()))
        throw std::runtime_error("other session: " + std::string(PQerrorMessage(conn)));
    const QString pid = QString::number(PQbackendPID(conn));
    // Up to 1000 checks 10 ms apart, about ten seconds of sleep before giving up.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        PQconsumeInput(conn);
        // Not busy means the whole result has arrived, so the statement ended without waiting for
        // a lock.
        if (!PQisBusy(conn)) return;
        // Only the text "t" counts. A NULL wait_event_type or a missing row gives an empty string,
        // and so false.
        d_->waiting = runOn(d_->monitor.get(),
                            QStringLiteral("select wait_event_type = 'Lock' from "
                                           "pg_stat_activity where pid = %1")
                                .arg(pid),
                            true) == QLatin1String("t");
        if (d_->waiting) return;
        usleep(10000);
    }
    throw std::runtime_error("other session: the statement neither ended nor waited for a lock");
}

bool OtherSession::isWaitingForALock() const { return d_->waiting; }

void OtherSession::finish() {
    PGconn* conn = d_->conn.get();
    std::string failure;
    // PQgetResult returns null only after the last result, which leaves the connection ready for
    // another start. Only the first failure's message is kept.
    while (PGresult* result = PQgetResult(conn)) {
        if (PQresultStatus(result) == PGRES_FATAL_ERROR && failure.empty())
            failure = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        PQclear(result);
    }
    d_->waiting = false;
    if (!failure.empty()) throw std::runtime_error("other session: " + failure);
}

const Cluster& cluster() {
    // A function-local static, so the environment is read on the first call only. A non-numeric
    // port becomes 0 through toInt.
    static const Cluster value{requiredEnv("WTALVOR_TEST_PGHOST"),
                               requiredEnv("WTALVOR_TEST_PGPORT").toInt(),
                               requiredEnv("WTALVOR_TEST_PASSWORD")};
    return value;
}

void superuserExec(const QString& database, const QString& sql) { run(database, sql, false); }

QString superuserScalar(const QString& database, const QString& sql) {
    return run(database, sql, true);
}

QString sourcePath(const QString& relativePath) {
    return QStringLiteral(WTALVOR_SOURCE_DIR "/") + relativePath;
}

void superuserExecFile(const QString& database, const QString& relativePath) {
    QFile file(sourcePath(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.fileName().toStdString());
    superuserExec(database, QString::fromUtf8(file.readAll()));
}

void dropDatabase(const QString& name) {
    // "with (force)" ends other sessions on the database first, so a leftover connection does not
    // block the drop.
    superuserExec(QStringLiteral("postgres"),
                  QStringLiteral("drop database if exists \"%1\" with (force)").arg(name));
}

// Dropping first lets a database left by an earlier run be rebuilt. template0 with UTF8 and owner
// vek gives every scratch database the same empty base, owned by the client's role.
static QString createDatabase(const QString& name) {
    dropDatabase(name);
    superuserExec(
        QStringLiteral("postgres"),
        QStringLiteral("create database \"%1\" owner vek encoding 'UTF8' template template0")
            .arg(name));
    return name;
}

QString createCompanyDatabase(const QString& name, bool withDemoData) {
    createDatabase(name);
    superuserExecFile(name, QStringLiteral("db/company.sql"));
    if (withDemoData) superuserExecFile(name, QStringLiteral("db/demo-company-data.sql"));
    return name;
}

QString createDirectoryDatabase(const QString& name) {
    createDatabase(name);
    superuserExecFile(name, QStringLiteral("db/directory.sql"));
    return name;
}

int freeLoopbackPort() {
    // Binding to port 0 makes the system pick a port. Closing the probe frees it again, so the
    // port is known to be free only as of that moment.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

}  // namespace testsupport
