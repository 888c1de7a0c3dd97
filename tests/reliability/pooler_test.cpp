// The client behind PgBouncer with its default settings and TLS on both sides,
// in session and in transaction pooling: login, Search, export and the
// picker's save go through, the client sends no start-up parameter the pooler refuses, and
// a session setting it needs (DateStyle, on a database set up with another)
// holds for it and is not handed on to the pooler's next client.
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "core/dispatch.h"
#include "data/tablesource.h"
#include "data/u_dmCon.h"
#include "login/u_fLogin.h"
#include "pg/db_error.h"
#include "pg/query.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "reports/aging/u_fCurrency.h"
#include "tests/aging/agingfixture.h"
#include "tests/support/certificates.h"
#include "tests/support/finishwork.h"
#include "tests/support/testcluster.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {
namespace {

bool accepts(int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool connected =
        ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return connected;
}

// A PgBouncer of the test's own on a free loopback port, in front of the test
// cluster, with the certificate given or a fresh self-signed one. PgBouncer
// will not run as root: as root it is started as the user postgres.
class PgBouncer {
  public:
    void start(const QString& poolMode, const testsupport::CertificateFiles& certificate = {}) {
        const QString dir = folder_.path();
        if (certificate.certificate.isEmpty()) {
            QProcess openssl;
            openssl.start(u"openssl"_s,
                          {"req", "-new", "-x509", "-days", "2", "-nodes", "-subj", "/CN=localhost",
                           "-keyout", dir + "/pooler.key", "-out", dir + "/pooler.crt"});
            ASSERT_TRUE(openssl.waitForFinished(60000));
            ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
        } else {
            ASSERT_TRUE(QFile::copy(certificate.certificate, dir + "/pooler.crt"));
            ASSERT_TRUE(QFile::copy(certificate.key, dir + "/pooler.key"));
        }
        write(u"userlist.txt"_s, u"\"vek\" \"%1\"\n"_s.arg(testsupport::cluster().password));
        write(u"pgbouncer.ini"_s,
              u"[databases]\n"
              "* = host=127.0.0.1 port=%1\n"
              "[pgbouncer]\n"
              "listen_addr = 127.0.0.1\n"
              "listen_port = %2\n"
              "unix_socket_dir =\n"
              "auth_type = md5\n"
              "auth_file = %3/userlist.txt\n"
              "logfile = %3/pgbouncer.log\n"
              "pidfile = %3/pgbouncer.pid\n"
              "pool_mode = %4\n"
              "default_pool_size = 1\n"
              "client_tls_sslmode = require\n"
              "client_tls_key_file = %3/pooler.key\n"
              "client_tls_cert_file = %3/pooler.crt\n"
              "server_tls_sslmode = require\n"_s.arg(testsupport::cluster().port)
                  .arg(port_)
                  .arg(dir, poolMode));
        QStringList arguments{dir + u"/pgbouncer.ini"_s};
        if (::geteuid() == 0) {
            handToPostgres();
            arguments.prepend(u"postgres"_s);
            arguments.prepend(u"-u"_s);
        }
        process_.start(program(), arguments);
        for (int wait = 0; wait < 100 && !accepts(port_); ++wait) QThread::msleep(100);
        ASSERT_TRUE(accepts(port_)) << log().toStdString();
    }
    ~PgBouncer() {
        process_.terminate();
        process_.waitForFinished(10000);
    }

    int port() const { return port_; }
    QString log() const {
        QFile file(folder_.path() + u"/pgbouncer.log"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

  private:
    // Debian installs it in /usr/sbin, which a user's PATH may leave out.
    static QString program() {
        const QString found = QStandardPaths::findExecutable(u"pgbouncer"_s);
        return found.isEmpty() ? QStandardPaths::findExecutable(
                                     u"pgbouncer"_s, {u"/usr/sbin"_s, u"/usr/local/sbin"_s})
                               : found;
    }
    void write(const QString& name, const QString& text) {
        QFile file(folder_.path() + u"/"_s + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void handToPostgres() {
        const passwd* postgres = ::getpwnam("postgres");
        ASSERT_NE(postgres, nullptr);
        const QStringList names = QDir(folder_.path()).entryList(QDir::Files) << u"."_s;
        for (const QString& name : names)
            ASSERT_EQ(::chown(QDir(folder_.path()).filePath(name).toUtf8().constData(),
                              postgres->pw_uid, postgres->pw_gid),
                      0);
    }

    QTemporaryDir folder_;
    int port_ = testsupport::freeLoopbackPort();
    QProcess process_;
};

// The DateStyle that a client of the pooler gets who sets nothing itself.
QString dateStyleOfTheNextClient(int port, const QString& database) {
    const QByteArray portText = QByteArray::number(port);
    const QByteArray name = database.toUtf8();
    const QByteArray password = testsupport::cluster().password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "sslmode", nullptr};
    const char* values[] = {"127.0.0.1", portText.constData(), name.constData(),
                            "vek",       password.constData(), "require",
                            nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdbParams(keys, values, 0),
                                                      &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) return QString::fromUtf8(PQerrorMessage(conn.get()));
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), "show DateStyle"),
                                                         &PQclear);
    return QString::fromUtf8(PQgetvalue(result.get(), 0, 0));
}

class PooledClient : public AgingTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        AgingTest::SetUp();
        directory = database.left(60) + u"_d"_s;
        testsupport::createDirectoryDatabase(directory);
        exec(
            u"insert into emitent (emitent, operator_parola, eu_punct_lucru) "
            "values ('pooled', 'pooled123', 'PL 9');"
            "insert into aplicatie_mob values ('wtalvor', true)"_s);
        // Dates in another style than the client reads: it has to set its own.
        exec(u"alter database %1 set datestyle = 'SQL, DMY'"_s.arg(database));
        wt::setApplicationTitle(u"wtalvor"_s);
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void TearDown() override {
        AgingTest::TearDown();
        testsupport::dropDatabase(directory);
    }

    void logInThrough(const PgBouncer& pooler) {
        testsupport::superuserExec(
            directory,
            u"insert into m_firma (nume_firma, ip, port, db_name, activ) "
            "values ('Pooled', '127.0.0.1', %1, '%2', true)"_s.arg(pooler.port())
                .arg(database));
        dmCon->conVekMob.setServer(u"127.0.0.1"_s);
        dmCon->conVekMob.setPort(pooler.port());
        dmCon->conVekMob.setDatabase(directory);
        TfLogin login;
        fLogin = &login;
        login.Edit1->setText(u"Pooled"_s);
        login.Edit2->setText(u"pooled"_s);
        login.Edit3->setText(u"pooled123"_s);
        login.cxButton1->click();
        testsupport::finishWork(login);
        fLogin = nullptr;
    }

    QString directory;
    QTemporaryDir home;
};

TEST_P(PooledClient, LoginSearchExportSave) {
    PgBouncer pooler;
    ASSERT_NO_FATAL_FAILURE(pooler.start(QString::fromLatin1(GetParam())));
    logInThrough(pooler);
    ASSERT_EQ(dialogs.errors, QStringList()) << pooler.log().toStdString();
    EXPECT_TRUE(dmCon->glLoggedIn);
    EXPECT_EQ(dmCon->conVek.settings().port, pooler.port());

    for (int round = 0; round < 2; ++round) {
        searchAtFixtureDay();
        ASSERT_EQ(dialogs.errors, QStringList()) << pooler.log().toStdString();
        pg::Query& report = fAccountsPayableReceivableAging->dsview_rest_mon_com_ps_rl;
        ASSERT_TRUE(report.isOpen());
        EXPECT_EQ(report.rowCount(), 3);
        report.setCurrentRow(0);
        EXPECT_EQ(report.asDate(u"data_doc"_s), QDate(2024, 5, 2));
    }

    dialogs.saveAnswer = home.filePath(u"report.xlsx"_s);
    fAccountsPayableReceivableAging->Button1->click();
    testsupport::finishWork(*fAccountsPayableReceivableAging);
    EXPECT_EQ(dialogs.informations, QStringList{u"OK"_s});
    EXPECT_TRUE(QFile::exists(*dialogs.saveAnswer));

    dialogs.whileModal = [&](QDialog&) {
        TableSource& rows = fCurrency->dsouMoneda;
        const int code = rows.indexOf(u"moneda"_s);
        for (int row = 0; row < rows.rowCount(); ++row)
            if (rows.text(row, code) == u"USD"_s) rows.edit(row);
        rows.setValue(rows.indexOf(u"discontinued"_s), false);
        wt::dispatch([&] { rows.post(); });
        return int(QDialog::Rejected);
    };
    fAccountsPayableReceivableAging->cxButtonEditCurrency->button()->click();
    EXPECT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(scalar(u"select discontinued from moneda where moneda = 'USD'"_s), u"f"_s);

    dmCon->conVek.disconnect();
    EXPECT_EQ(dateStyleOfTheNextClient(pooler.port(), database), u"SQL, DMY"_s);
    EXPECT_FALSE(pooler.log().contains(u"unsupported startup parameter"_s));
}

// Another client's save that lands between a Search's commit and its
// snapshot (made here by the row's own deferred trigger, once) is seen by
// the Search, which saves and reads again: the snapshot lives in one
// transaction, also when the pooler hands each transaction another server
// connection. (The test's name is short enough for both pool modes to keep
// databases of their own.)
TEST_P(PooledClient, ASaveBeforeTheSnapshot) {
    PgBouncer pooler;
    ASSERT_NO_FATAL_FAILURE(pooler.start(QString::fromLatin1(GetParam())));
    logInThrough(pooler);
    ASSERT_EQ(dialogs.errors, QStringList()) << pooler.log().toStdString();
    exec(
        u"create sequence wt_others; grant usage on sequence wt_others to vek; "
        u"create function wt_other_save() returns trigger language plpgsql as $$ begin "
        u"if current_setting('wt.other_saved', true) is distinct from 'yes' then "
        u"perform set_config('wt.other_saved', 'yes', true); "
        u"if nextval('wt_others') = 1 then "
        u"update data_list set moneda_raportare = 'USD'; end if; end if; "
        u"return null; end $$; "
        u"create constraint trigger wt_other_save after update on data_list "
        u"deferrable initially deferred for each row execute function wt_other_save()"_s);
    fAccountsPayableReceivableAging->cxButtonEditCurrency->setText(u"EUR"_s);
    searchAtFixtureDay();
    ASSERT_EQ(dialogs.errors, QStringList()) << pooler.log().toStdString();
    pg::Query& report = fAccountsPayableReceivableAging->dsview_rest_mon_com_ps_rl;
    ASSERT_TRUE(report.isOpen());
    for (int row = 0; row < report.rowCount(); ++row) {
        report.setCurrentRow(row);
        EXPECT_EQ(report.asText(u"moneda_raportare"_s), u"EUR"_s);
    }
    EXPECT_EQ(fAccountsPayableReceivableAging->reportSession.shownParameters()->currency, u"EUR"_s);
    EXPECT_EQ(scalar(u"select last_value from wt_others"_s), u"2"_s);
    EXPECT_EQ(scalar(u"select moneda_raportare from data_list"_s), u"EUR"_s);
}

INSTANTIATE_TEST_SUITE_P(PgBouncer, PooledClient, ::testing::Values("session", "transaction"));

// With an authority, the pooler stands for the server and must prove itself
// as the server would: a certificate of its own that the authority issued
// for its name. It offers no channel binding, which is why the client does
// not require it.
TEST(PgBouncerCertificate, TheAuthoritysCertificateIsTakenAndAnotherRefused) {
    QTemporaryDir folder;
    const testsupport::CertificateAuthority office(folder.path(), u"Office CA"_s);
    const testsupport::CertificateAuthority rogue(folder.path(), u"Rogue CA"_s);
    const struct {
        const testsupport::CertificateAuthority& issuer;
        QString seen;
    } cases[] = {
        {office, u"postgres"_s},
        {rogue,
         u"The server localhost did not prove it is the company's server (certificate not issued "
         "by the configured authority)."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seen.toStdString());
        PgBouncer pooler;
        ASSERT_NO_FATAL_FAILURE(pooler.start(
            u"transaction"_s, c.issuer.issue(u"pooler"_s, {u"localhost"_s, u"127.0.0.1"_s})));
        pg::Connection connection(u"conVek"_s,
                                  {u"localhost"_s, pooler.port(), u"postgres"_s, u"vek"_s,
                                   testsupport::cluster().password, 15, office.files().certificate,
                                   u"the company's server"_s});
        pg::Query database(u"dsDatabase"_s, connection, {u"select current_database()"_s});
        try {
            database.open();
            EXPECT_EQ(database.table().column(0).asText(0).toStdString(), c.seen.toStdString());
        } catch (const pg::DbError& error) {
            EXPECT_EQ(error.message().toStdString(), c.seen.toStdString());
        }
    }
}

}  // namespace
}  // namespace agingtest
