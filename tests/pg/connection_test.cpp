/*
 * Tests pg::Connection and its helpers against the test cluster and against FakeServer listeners.
 * It covers when a connection opens, stays or closes as its settings change, and how connect
 * failures read: the password masked and no trailing newline. It also covers which server strings
 * count as one host, that no outside setting shapes the session, refusal of a server without SSL,
 * time-outs across several addresses of one host, and reconnecting after a lost backend. The
 * fixture adds backendPid, whose value before and after a step tells whether the same session was
 * kept.
 */
#include <libpq-fe.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "fakeserver.h"
#include "pg/connect.h"
#include "pg/environment.h"
#include "pg/hostaddress.h"
#include "pgtest.h"
#include "tests/support/testcluster.h"

namespace {

using pgtest::errorOf;

class ConnectionTest : public pgtest::ScratchDatabase {
  protected:
    // The server process id of the current session; an unchanged id means the connection was kept,
    // a new one means it was replaced.
    QString backendPid() { return vekScalar(QStringLiteral("select pg_backend_pid()")); }
};

TEST_F(ConnectionTest, ConnectsOnlyWhenAQueryOpensAndStaysConnectedAfterItCloses) {
    EXPECT_FALSE(connection().isConnected());
    auto q = query(QStringLiteral("select 1"));
    // Building a query does not connect; only open does, and closing the query leaves the
    // connection up for the next one.
    EXPECT_FALSE(connection().isConnected());
    q->open();
    q->close();
    EXPECT_TRUE(connection().isConnected());
}

TEST_F(ConnectionTest, RepointingToTheSamePlaceKeepsTheConnection) {
    // Reading the pid first opens the connection, so each setter below acts on a live one.
    const QString pid = backendPid();
    const auto& settings = connection().settings();
    // Each setter is handed the value it already holds; the unchanged pid shows none of them
    // reconnected.
    connection().setServer(settings.server);
    connection().setPort(settings.port);
    connection().setDatabase(settings.database);
    EXPECT_TRUE(connection().isConnected());
    EXPECT_EQ(backendPid(), pid);
}

TEST_F(ConnectionTest, RepointingToAnotherDatabaseClosesAndTheNextQueryLandsThere) {
    // Cut to 56 characters so that the six-character suffix gives at most 62.
    const QString other = database().left(56) + QStringLiteral("_other");
    // Dropped first so that a leftover database of that name does not make the create fail.
    testsupport::dropDatabase(other);
    testsupport::superuserExec(QStringLiteral("postgres"),
                               QStringLiteral("create database \"%1\" owner vek").arg(other));
    // Connects, so that setDatabase has an open connection to close.
    backendPid();
    connection().setDatabase(other);
    EXPECT_FALSE(connection().isConnected());
    EXPECT_EQ(vekScalar(QStringLiteral("select current_database()")), other);
    // PostgreSQL will not drop a database that still has sessions, so the connection is closed
    // first.
    connection().disconnect();
    testsupport::dropDatabase(other);
}

TEST_F(ConnectionTest, AFailedConnectLeavesItClosedAndTheNextOpenTriesAgain) {
    connection().setDatabase(QStringLiteral("pg_tests_no_such_database"));
    auto q = query(QStringLiteral("select 1"));
    // The failure names the missing database, and afterwards neither the connection nor the query
    // counts as open.
    EXPECT_TRUE(errorOf([&] { q->open(); }).contains("pg_tests_no_such_database"));
    EXPECT_FALSE(connection().isConnected());
    EXPECT_FALSE(q->isOpen());

    // The same query object opens once the database is valid again, so a failed connect leaves
    // nothing behind that blocks the next one.
    connection().setDatabase(database());
    q->open();
    EXPECT_TRUE(q->isOpen());
}

TEST_F(ConnectionTest, AWrongPasswordFailsWithoutShowingIt) {
    auto settings = vekSettings(database());
    // The quote and the space make a password that must be quoted wherever it is passed as text;
    // no part of it, checked by its 'Secret' part, may reach the message.
    settings.password = QStringLiteral("Wrong'Secret 42");
    pg::Connection wrong(QStringLiteral("conWrong"), settings);
    const QString message = errorOf([&] { wrong.ensureConnected(); });
    EXPECT_TRUE(message.contains("password authentication failed")) << message.toStdString();
    EXPECT_FALSE(message.contains("Secret")) << message.toStdString();
    EXPECT_FALSE(message.endsWith('\n'));
}

// A server error that repeats what the client sent: the database name holds
// the password, so the server's real message carries it.
TEST_F(ConnectionTest, APasswordInTheServersMessageIsMasked) {
    // The password becomes part of a database name that does not exist; the server's error repeats
    // the name, and it must come back with eight stars in place of the password.
    auto settings = vekSettings(QStringLiteral("pg tests ") + testsupport::cluster().password);
    pg::Connection echoing(QStringLiteral("conEcho"), settings);
    const QString message = errorOf([&] { echoing.ensureConnected(); });
    EXPECT_TRUE(message.contains(QStringLiteral("database \"pg tests ********\" does not exist")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(testsupport::cluster().password)) << message.toStdString();
}

TEST(OneHost, OnlyOneHostNameOrIpAddressIsAServer) {
    // 63 characters is the longest label a host name may have; three such labels, three dots and
    // 61 more give 253 characters and are accepted, while 62 in the last label gives 254 and is
    // refused.
    const QString label63(63, u'a');
    const struct {
        QString server, why;
    } cases[] = {
        {"db-1.example.com", ""},
        {"my_host", ""},
        {"127.0.0.1", ""},
        {"::1", ""},
        {"fe80::1:2", ""},
        {label63 + "." + label63 + "." + label63 + "." + QString(61, u'a'), ""},
        {"", "is empty"},
        {"/tmp", "names a folder of local sockets"},
        {"@abstract", "names a folder of local sockets"},
        {"host1,host2", "lists several hosts"},
        {"localhost port=1", "is no host name or IP address"},
        {"a..b", "is no host name or IP address"},
        {"example.com.", "is no host name or IP address"},
        {label63 + "a.com", "is no host name or IP address"},
        {label63 + "." + label63 + "." + label63 + "." + QString(62, u'a'),
         "is no host name or IP address"},
        {"[::1]", "is no host name or IP address"},
        {"fe80::1%eth0", "is no host name or IP address"},
        {QStringLiteral("127.0.0.1") + QChar(0) + "x", "is no host name or IP address"},
        {"h\u00f6st", "is no host name or IP address"},
    };
    // An empty why means the server is accepted; otherwise whyNotOneHost must return exactly that
    // reason, as with the trailing dot, the bracketed or zoned IPv6 address, the embedded NUL or
    // the non-ASCII letter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        EXPECT_EQ(pg::whyNotOneHost(c.server).toStdString(), c.why.toStdString());
    }
}

TEST(PasswordMasking, StarsThePasswordWhereItStandsAloneAndNothingElse) {
    const struct {
        QString password, message, shown;
    } cases[] = {
        {"Wrong'Secret 42", "no: Wrong'Secret 42.", "no: ********."},
        {"s3cr3t", "a s3cr3t, (s3cr3t) and s3cr3ts", "a ********, (********) and s3cr3ts"},
        {"#pw!", "user vek#pw!x failed", "user vek********x failed"},
        {"ek", "password authentication failed for user \"vek\"",
         "password authentication failed for user \"vek\""},
        {"vek", "password authentication failed for user \"vek\"",
         "password authentication failed for user \"vek\""},
        {"5432", "connection to server at \"db\" (127.0.0.1), port 5432 failed",
         "connection to server at \"db\" (127.0.0.1), port 5432 failed"},
        {"127", "connection to server at \"db\" (127.0.0.1), port 5432 failed",
         "connection to server at \"db\" (********.0.0.1), port 5432 failed"},
        {"", "nothing to hide", "nothing to hide"},
    };
    // The cases expect stars only where the password is not part of a longer run of letters or
    // digits: 's3cr3ts' and 'ek' inside 'vek' stay, '127' before a dot is starred. A password
    // equal to the user, to the port, or empty, changes nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        // Server "db", port 5432, then the database, the user "vek", the case's password and a
        // 15-second connect time-out.
        const pg::ConnectionSettings settings{
            QStringLiteral("db"),  5432,       QStringLiteral("vek1"),
            QStringLiteral("vek"), c.password, 15};
        EXPECT_EQ(pg::withoutPassword(c.message, settings).toStdString(), c.shown.toStdString());
    }
}

// What the client's session looks like from the server.
QStringList sessionSeenByTheServer(pg::Connection& connection) {
    // Reads one row for this session's own backend: SSL use, client certificate name, client
    // address, and the settings that PGOPTIONS, PGDATESTYLE, PGTZ, PGCLIENTENCODING and PGAPPNAME
    // would change.
    pg::Query seen(
        QStringLiteral("dsSeen"), connection,
        {QStringLiteral("select s.ssl, coalesce(s.client_dn, '') as client_dn, a.client_addr, "
                        "current_setting('search_path') as search_path, "
                        "current_setting('DateStyle') as date_style, "
                        "current_setting('TimeZone') as time_zone, "
                        "current_setting('client_encoding') as client_encoding, "
                        "current_setting('application_name') as application_name "
                        "from pg_stat_ssl s join pg_stat_activity a using (pid) "
                        "where pid = pg_backend_pid()")});
    seen.open();
    QStringList values;
    // Every column of the single row as text, in query order, so two sessions compare as two
    // lists.
    for (int column = 0; column < seen.table().columnCount(); ++column)
        values.append(seen.table().column(column).asText(0));
    return values;
}

void makeCertificate(const QString& folder, const QString& name) {
    // A self-signed certificate, valid 30 days, with an unencrypted key (-nodes) and a subject
    // that names no server; the test stops if openssl does not exit with 0.
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("openssl"),
                  {"req", "-new", "-x509", "-days", "30", "-nodes", "-subj", "/CN=not-the-server",
                   "-keyout", folder + "/" + name + ".key", "-out", folder + "/" + name + ".crt"}),
              0);
}

// Everything libpq would take from outside the program, set to hostile
// values: another host, port and address, a service that does not exist, no
// SSL, a read-only target, start-up options, a CA and a client certificate
// that do not belong to the server, in the environment and in the home folder.
TEST_F(ConnectionTest, NothingFromTheEnvironmentOrTheHomeFolderShapesTheConnection) {
    // The session as the fixture's own settings make it; the connection is closed so that the next
    // query connects again under the changed environment.
    const QStringList usual = sessionSeenByTheServer(connection());
    connection().disconnect();
    QTemporaryDir home;
    const QString certificates = home.path() + QStringLiteral("/.postgresql");
    ASSERT_TRUE(QDir().mkpath(certificates));
    makeCertificate(certificates, QStringLiteral("root"));
    makeCertificate(certificates, QStringLiteral("postgresql"));
    QFile::rename(certificates + "/root.key", certificates + "/other.key");
    QFile passwords(home.path() + QStringLiteral("/.pgpass"));
    ASSERT_TRUE(passwords.open(QIODevice::WriteOnly));
    // One entry matching every host, port, database and user, with a wrong password; owner-only
    // permissions because libpq ignores a password file that others can read.
    passwords.write("*:*:*:*:wrong\n");
    passwords.close();
    passwords.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::pair<const char*, QString> hostile[] = {
        {"HOME", home.path()},
        {"PGHOST", testsupport::cluster().socketDir},
        {"PGHOSTADDR", "127.0.0.2"},
        {"PGPORT", "1"},
        {"PGDATABASE", "postgres"},
        {"PGUSER", "postgres"},
        {"PGPASSWORD", "wrong"},
        {"PGSERVICE", "wtalvor_no_such_service"},
        {"PGSSLMODE", "disable"},
        {"PGPASSFILE", passwords.fileName()},
        {"PGOPTIONS", "-c search_path=pg_catalog -c TimeZone=Asia/Kathmandu"},
        {"PGDATESTYLE", "SQL, DMY"},
        {"PGTZ", "America/Caracas"},
        {"PGSSLROOTCERT", certificates + "/root.crt"},
        {"PGSSLCERT", certificates + "/postgresql.crt"},
        {"PGSSLKEY", certificates + "/postgresql.key"},
        {"PGTARGETSESSIONATTRS", "read-only"},
        {"PGGSSENCMODE", "require"},
        {"PGCLIENTENCODING", "LATIN1"},
        {"PGAPPNAME", "hostile"},
        {"PGCONNECT_TIMEOUT", "1"},
    };
    // HOME is saved so that it can be put back after the check.
    const QByteArray ownHome = qgetenv("HOME");
    for (const auto& [name, value] : hostile) qputenv(name, value.toUtf8());
    // As the client's main() does before anything else.
    pg::dropLibpqEnvironment();
    // errorOf catches a failed connect, so that HOME is restored before any result is checked; the
    // session must then match the usual one column by column.
    const QString error = errorOf([&] { EXPECT_EQ(sessionSeenByTheServer(connection()), usual); });
    qputenv("HOME", ownHome);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST_F(ConnectionTest, AServerWithoutSslIsRefused) {
    pgtest::FakeServer server(pgtest::FakeServer::Behaviour::RefusesSsl);
    connection().setPort(server.port());
    // The message must name SSL, and the connection must stay closed after the refusal.
    const QString message = errorOf([&] { connection().ensureConnected(); });
    EXPECT_TRUE(message.contains("SSL")) << message.toStdString();
    EXPECT_FALSE(connection().isConnected());
}

TEST_F(ConnectionTest, AServerThatNeverAnswersFailsAfterTheTimeOut) {
    pgtest::FakeServer server(pgtest::FakeServer::Behaviour::Silent);
    connection().setPort(server.port());
    // A two-second time-out against a listener that accepts and never answers.
    connection().setConnectTimeout(2);
    QElapsedTimer timer;
    timer.start();
    const QString message = errorOf([&] { connection().ensureConnected(); });
    EXPECT_TRUE(message.endsWith(QStringLiteral("failed: no answer within 2 seconds")))
        << message.toStdString();
    // Loose bounds: only that the time-out, and nothing else, ended the wait.
    EXPECT_GE(timer.elapsed(), 1500);
    // The upper bound of 10 seconds still fails a wait that never ends.
    EXPECT_LT(timer.elapsed(), 10000);
}

// No host name here resolves to several loopback addresses, so the addresses
// are handed to the connect as the look-up would.
pg::Deadline inSeconds(int seconds) {
    // A point the given number of seconds from now on the steady clock, which changes to the wall
    // clock cannot move.
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

// Both addresses take the connection and never answer. The time-out is for
// the whole connect: a time for each address would fail only after twice as
// long, and no load of the machine can make that come sooner.
TEST_F(ConnectionTest, TheTimeOutHoldsForAllAddressesOfAHostTogether) {
    // Both listeners share one port on two loopback addresses, standing for one host with two
    // addresses.
    pgtest::FakeServer first(pgtest::FakeServer::Behaviour::Silent, "127.0.0.1");
    pgtest::FakeServer second(pgtest::FakeServer::Behaviour::Silent, "127.0.0.2", first.port());
    auto settings = vekSettings(database());
    settings.port = first.port();
    settings.connectTimeoutSeconds = 2;
    QElapsedTimer timer;
    timer.start();
    const QString message = errorOf([&] {
        // The settings' time-out and the deadline are both 2 seconds; the 3.5-second bound below
        // is under the 4 seconds that 2 seconds for each address would take.
        PQfinish(pg::connectToAddresses(settings, {"127.0.0.1", "127.0.0.2"}, inSeconds(2)));
    });
    EXPECT_TRUE(message.endsWith(QStringLiteral("failed: no answer within 2 seconds")))
        << message.toStdString();
    EXPECT_GE(timer.elapsed(), 1500);
    EXPECT_LT(timer.elapsed(), 3500);
}

TEST_F(ConnectionTest, AHostAddressWithoutAServerIsPassedOverForTheNextOne) {
    const std::unique_ptr<pg_conn, decltype(&PQfinish)> conn(
        pg::connectToAddresses(vekSettings(database()), {"127.0.0.2", "127.0.0.1"}, inSeconds(15)),
        &PQfinish);
    EXPECT_EQ(PQstatus(conn.get()), CONNECTION_OK);
}

TEST_F(ConnectionTest, AServerValueCannotCarryOptions) {
    // Text after the address must not reach libpq as an option; the query may succeed, but only
    // with SSL on, or fail, but not with the no pg_hba.conf entry refusal.
    connection().setServer(QStringLiteral("127.0.0.1 sslmode=disable"));
    auto q = query(QStringLiteral("select ssl from pg_stat_ssl where pid = pg_backend_pid()"));
    try {
        q->open();
        EXPECT_EQ(q->asText("ssl"), "True");
    } catch (const pg::DbError& error) {
        EXPECT_FALSE(error.message().contains("no pg_hba.conf entry"))
            << error.message().toStdString();
    }
}

TEST_F(ConnectionTest, ALostConnectionFailsOnceThenReconnects) {
    const QString pid = backendPid();
    // Ends the backend this connection uses, so that the next query meets a dead session.
    exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    auto q = query(QStringLiteral("select 1"));
    // The first open fails with the server's termination message; the backendPid after it succeeds
    // under a new pid, so the connection was made again.
    EXPECT_TRUE(errorOf([&] { q->open(); }).contains("terminating connection"));
    EXPECT_FALSE(q->isOpen());
    EXPECT_NE(backendPid(), pid);
}

}  // namespace
