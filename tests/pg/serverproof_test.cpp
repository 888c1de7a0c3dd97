// With a certificate authority, a server must prove who it is by a
// certificate that the authority issued for the name the client reaches it
// by. Any other is refused before the client has sent it anything but the
// request for TLS, and the refusal says why in words to pass to IT. The
// authorities, certificates and servers are the test's own: fake servers
// that ask for the password in clear text and record all they are sent, and
// a private PostgreSQL cluster whose certificate the test changes.
#include <libpq-fe.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "fakeserver.h"
#include "pgtest.h"
#include "tests/support/certificates.h"
#include "tests/support/testcluster.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using pgtest::errorOf;
using testsupport::CertificateAuthority;
using testsupport::CertificateFiles;

const QString kPassword = u"Office'Secret 42"_s;

pg::ConnectionSettings companySettings(const QString& host, int port, const QString& authority,
                                       const QString& database = u"vek1"_s,
                                       const QString& password = kPassword) {
    return {host, port, database, u"vek"_s, password, 5, authority, u"the company's server"_s};
}

QString connectError(const pg::ConnectionSettings& settings) {
    pg::Connection connection(u"conVek"_s, settings);
    return errorOf([&] { connection.ensureConnected(); });
}

QString refusal(const QString& host, const QString& reason) {
    return u"The server %1 did not prove it is the company's server (%2)."_s.arg(host, reason);
}

QString daysFromNow(int days) {
    return QDateTime::currentDateTimeUtc().addDays(days).date().toString(Qt::ISODate);
}

class ServerProof : public ::testing::Test {
  protected:
    QTemporaryDir folder;
    CertificateAuthority office{folder.path(), u"Office CA"_s};
    CertificateAuthority rogue{folder.path(), u"Rogue CA"_s};
};

TEST_F(ServerProof, AnUnprovenServerGetsNothingButTheRequestForTlsAndTheRefusalSaysWhy) {
    const CertificateAuthority selfSigned(folder.path(), u"localhost"_s);
    const CertificateAuthority lapsed(folder.path(), u"Lapsed CA"_s, {-400, -5});
    const QString ipAdvice =
        u" A server reached by its IP address needs that address among the subject alternative "
        "names of its certificate."_s;
    const struct {
        const char* what;
        CertificateFiles certificate;
        QString host, message;
        QString authority = {};  // the office's unless given
    } cases[] = {
        {"issued by another authority", rogue.issue(u"rogue"_s, {u"localhost"_s}), u"localhost"_s,
         refusal(u"localhost"_s, u"certificate not issued by the configured authority"_s)},
        {"self-signed", selfSigned.files(), u"localhost"_s,
         refusal(u"localhost"_s, u"certificate not issued by the configured authority"_s)},
        {"for another host name", office.issue(u"elsewhere"_s, {u"db.elsewhere.test"_s}),
         u"localhost"_s,
         refusal(u"localhost"_s, u"certificate issued for db.elsewhere.test, not for localhost"_s)},
        {"for the host name, reached by its address",
         office.issue(u"named"_s, {u"localhost"_s, u"db.office.test"_s}), u"127.0.0.1"_s,
         refusal(u"127.0.0.1"_s,
                 u"certificate issued for localhost, db.office.test, not for 127.0.0.1"_s) +
             ipAdvice},
        {"for another address", office.issue(u"other-address"_s, {u"127.0.0.2"_s}), u"127.0.0.1"_s,
         refusal(u"127.0.0.1"_s, u"certificate issued for 127.0.0.2, not for 127.0.0.1"_s) +
             ipAdvice},
        {"expired", office.issue(u"expired"_s, {u"localhost"_s}, {-60, -30}), u"localhost"_s,
         refusal(u"localhost"_s, u"certificate expired on "_s + daysFromNow(-30))},
        {"not yet valid", office.issue(u"early"_s, {u"localhost"_s}, {10, 40}), u"localhost"_s,
         refusal(u"localhost"_s, u"certificate not valid before "_s + daysFromNow(10))},
        {"issued by an authority whose own certificate expired",
         lapsed.issue(u"lapsed"_s, {u"localhost"_s}), u"localhost"_s,
         refusal(u"localhost"_s,
                 u"certificate of its issuer \"Lapsed CA\" expired on "_s + daysFromNow(-5)),
         lapsed.files().certificate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pgtest::FakeServer server(c.certificate.certificate, c.certificate.key);
        const QString authority = c.authority.isEmpty() ? office.files().certificate : c.authority;
        EXPECT_EQ(connectError(companySettings(c.host, server.port(), authority)).toStdString(),
                  c.message.toStdString());
        EXPECT_EQ(server.received().toStdString(), "") << "no start-up packet, no password";
    }
}

// The proof comes before any authentication: a server that passed it gets
// what it asks for, here the password in clear text, inside TLS.
TEST_F(ServerProof, AProvenServerIsAnsweredWhateverItAsks) {
    const CertificateFiles good =
        office.issue(u"good"_s, {u"localhost"_s, u"127.0.0.1"_s, u"::1"_s});
    for (const QString& host : {u"localhost"_s, u"127.0.0.1"_s}) {
        SCOPED_TRACE(host.toStdString());
        pgtest::FakeServer server(good.certificate, good.key);
        const QString message =
            connectError(companySettings(host, server.port(), office.files().certificate));
        EXPECT_TRUE(message.endsWith(u"password authentication failed for user \"vek\""_s))
            << message.toStdString();
        EXPECT_TRUE(server.received().contains(kPassword.toUtf8()));
    }
}

// Without an authority the link is encrypted but anyone on the way can
// answer: what the authority closes.
TEST_F(ServerProof, WithoutAnAuthorityAnyCertificateGetsThePassword) {
    const CertificateFiles impostor = rogue.issue(u"impostor"_s, {u"db.elsewhere.test"_s});
    pgtest::FakeServer server(impostor.certificate, impostor.key);
    const QString message = connectError(companySettings(u"127.0.0.1"_s, server.port(), {}));
    EXPECT_TRUE(message.endsWith(u"password authentication failed for user \"vek\""_s))
        << message.toStdString();
    EXPECT_TRUE(server.received().contains(kPassword.toUtf8()));
}

TEST_F(ServerProof, AnAuthorityFileThatCannotBeReadLetsNoServerProveItself) {
    const CertificateFiles good = office.issue(u"good"_s, {u"localhost"_s});
    QFile garbage(folder.filePath(u"garbage.crt"_s));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a certificate\n");
    garbage.close();
    const struct {
        QString file, why;
    } cases[] = {
        {folder.filePath(u"none.crt"_s), u"No such file or directory"_s},
        {folder.path(), u"file to open is a directory"_s},
        {garbage.fileName(), u"it holds no certificate in PEM form"_s},
        {good.key, u"it holds no certificate in PEM form"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        pgtest::FakeServer server(good.certificate, good.key);
        EXPECT_EQ(
            connectError(companySettings(u"localhost"_s, server.port(), c.file)).toStdString(),
            u"wTalvor cannot check that the server localhost is the company's server: the "
            "certificate authority file \"%1\" cannot be read (%2)."_s.arg(c.file, c.why)
                .toStdString());
        EXPECT_EQ(server.received().toStdString(), "");
    }
}

// ----- A real server -------------------------------------------------------

// A PostgreSQL cluster of the test's own (scripts/pg-cluster, which logs
// every connection), so that its certificate can be changed.
class PrivateCluster {
  public:
    PrivateCluster() {
        QFile::setPermissions(folder_.path(), QFile::permissions(folder_.path()) |
                                                  QFileDevice::ExeOther | QFileDevice::ExeGroup);
        pgCluster({u"start"_s, u"--scratch"_s, dir(), QString::number(port_)});
    }
    ~PrivateCluster() { pgCluster({u"stop"_s, dir()}); }

    int port() const { return port_; }
    QString log() const {
        QFile file(dir() + u"/server.log"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The server shows these from its next connection on.
    void showCertificate(const CertificateFiles& files) {
        const QString certificate = dir() + u"/server.crt"_s, key = dir() + u"/server.key"_s;
        QFile::remove(certificate);
        QFile::remove(key);
        ASSERT_TRUE(QFile::copy(files.certificate, certificate));
        ASSERT_TRUE(QFile::copy(files.key, key));
        testsupport::handToPostgres({certificate, key});
        superuser(u"alter system set ssl_cert_file = '%1'"_s.arg(certificate));
        superuser(u"alter system set ssl_key_file = '%1'"_s.arg(key));
        superuser(u"select pg_reload_conf()"_s);
        // A new session runs with the settings the server has taken.
        for (int wait = 0; wait < 100 && superuser(u"show ssl_cert_file"_s) != certificate; ++wait)
            QThread::msleep(100);
        ASSERT_EQ(superuser(u"show ssl_cert_file"_s), certificate);
    }

  private:
    QString dir() const { return folder_.path() + u"/cluster"_s; }

    void pgCluster(const QStringList& arguments) {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"WTALVOR_DB_PASSWORD"_s, testsupport::cluster().password);
        script.setProcessEnvironment(environment);
        script.start(testsupport::sourcePath(u"scripts/pg-cluster"_s), arguments);
        ASSERT_TRUE(script.waitForFinished(120000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    }

    QString superuser(const QString& sql) {
        const QByteArray host = dir().toUtf8(), port = QByteArray::number(port_);
        const char* keys[] = {"host", "port", "dbname", "user", nullptr};
        const char* values[] = {host.constData(), port.constData(), "postgres", "postgres",
                                nullptr};
        const std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdbParams(keys, values, 0),
                                                                &PQfinish);
        const std::unique_ptr<PGresult, decltype(&PQclear)> result(
            PQexec(conn.get(), sql.toUtf8().constData()), &PQclear);
        EXPECT_NE(PQresultStatus(result.get()), PGRES_FATAL_ERROR) << PQerrorMessage(conn.get());
        return PQntuples(result.get()) ? QString::fromUtf8(PQgetvalue(result.get(), 0, 0))
                                       : QString();
    }

    QTemporaryDir folder_{QDir::tempPath() + u"/wtalvor-proof-XXXXXX"_s};
    int port_ = testsupport::freeLoopbackPort();
};

// The name the client reaches the server by is what the certificate must
// name: libpq is given the address it connects to as well, and must not
// check that instead. A refused attempt's database never reaches the
// server's log, where the start-up packet, which comes before any
// password, would name it; nor does a connection reset by the client's
// second look at the certificate.
TEST_F(ServerProof, ARealServerIsCheckedByTheNameTheClientReachesItBy) {
    PrivateCluster cluster;
    const QString authority = office.files().certificate;
    const auto connectsAs = [&](const QString& host, const QString& database) {
        return connectError(companySettings(host, cluster.port(), authority, database,
                                            testsupport::cluster().password))
            .toStdString();
    };

    ASSERT_NO_FATAL_FAILURE(cluster.showCertificate(office.issue(u"named"_s, {u"localhost"_s})));
    EXPECT_EQ(connectsAs(u"localhost"_s, u"postgres"_s), "");
    const std::string byAddress = connectsAs(u"127.0.0.1"_s, u"refused_by_address"_s);
    EXPECT_EQ(byAddress.rfind(
                  refusal(u"127.0.0.1"_s, u"certificate issued for localhost, not for 127.0.0.1"_s)
                      .toStdString(),
                  0),
              0u)
        << byAddress;

    ASSERT_NO_FATAL_FAILURE(
        cluster.showCertificate(office.issue(u"addressed"_s, {u"127.0.0.1"_s})));
    EXPECT_EQ(connectsAs(u"127.0.0.1"_s, u"postgres"_s), "");

    ASSERT_NO_FATAL_FAILURE(cluster.showCertificate(rogue.issue(u"rogue"_s, {u"localhost"_s})));
    EXPECT_EQ(connectsAs(u"localhost"_s, u"refused_rogue"_s),
              refusal(u"localhost"_s, u"certificate not issued by the configured authority"_s)
                  .toStdString());

    const QString log = cluster.log();
    EXPECT_TRUE(log.contains(u"user=vek database=postgres"_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"refused_"_s)) << log.toStdString();
    // The client's own look at the certificate leaves politely.
    EXPECT_FALSE(log.contains(u"reset by peer"_s)) << log.toStdString();
}

}  // namespace
