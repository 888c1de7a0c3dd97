// Directory rows whose server value is no single host: libpq would read an
// empty one from PGHOST or take a local Unix socket (where it never uses SSL),
// and would try a list host by host. Each such row refuses the login before
// anything connects; the server's log (every connection is logged in the test
// cluster, which also lets vek in over its socket) shows that no attempt
// reached it. The rest go where they name, over SSL, or fail.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "core/dialogs.h"
#include "data/u_dmCon.h"
#include "login/u_fLogin.h"
#include "tests/login/loginobjects.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/finishwork.h"
#include "tests/support/testcluster.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using testsupport::cluster;

const QString kDirectory = u"hostile_dir_%1"_s.arg(QCoreApplication::applicationPid());

// A company database that exists nowhere: its name in the server's log would
// show an attempt to reach it.
QString companyDatabase(int row) {
    return u"hostile_db_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(row);
}

QString serverLog() {
    QFile log(cluster().socketDir + u"/server.log"_s);
    if (!log.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read the server log";
    return QString::fromUtf8(log.readAll());
}

QString refusal(const QString& company, const QString& shownServer, const QString& reason) {
    return u"The directory entry of company \"%1\" cannot be used: its server \"%2\" %3; wTalvor "
           "connects only to one host name or IP address, over TCP with SSL."_s.arg(
               company, shownServer, reason);
}

struct HostileRow {
    QString company;
    QString ipLiteral;  // SQL
    QString seen;       // the error box's text, or a part of it when partly the system's
    bool reachesServer = false;
};

class HostileDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::createDirectoryDatabase(kDirectory);
        wt::setApplicationTitle(u"wtalvor"_s);
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        objects = std::make_unique<logintest::LoginObjects>(kDirectory);
        dmCon->conVek.setConnectTimeout(5);
    }
    void TearDown() override {
        objects.reset();
        testsupport::dropDatabase(kDirectory);
    }

    void addCompany(const HostileRow& row, int number) const {
        testsupport::superuserExec(
            kDirectory,
            u"insert into m_firma (nume_firma, ip, port, db_name, activ) "
            "values ('%1', %2, %3, '%4', true)"_s.arg(row.company, row.ipLiteral)
                .arg(cluster().port)
                .arg(companyDatabase(number)));
    }

    void logIn(const QString& company) {
        fLogin->show();
        fLogin->Edit1->setText(company);
        fLogin->Edit2->setText(u"ana"_s);
        fLogin->Edit3->setText(u"ana123"_s);
        dialogs.errors.clear();
        fLogin->cxButton1->click();
        testsupport::finishWork(*fLogin);
    }

    QTemporaryDir home;
    testsupport::FakeDialogs dialogs;
    std::unique_ptr<logintest::LoginObjects> objects;
};

TEST_F(HostileDirectory, EachRowShowsWhyAndNothingIsSentWithoutSsl) {
    const QString longHost(10000, u'a');
    const QString socketFolder = cluster().socketDir;
    const HostileRow rows[] = {
        {u"Empty"_s, u"''"_s, refusal(u"Empty"_s, {}, u"is empty"_s)},
        {u"Null"_s, u"null"_s, refusal(u"Null"_s, {}, u"is empty"_s)},
        {u"Socket"_s, u"'%1'"_s.arg(socketFolder),
         refusal(u"Socket"_s, socketFolder, u"names a folder of local sockets"_s)},
        {u"Tmp"_s, u"'/tmp'"_s, refusal(u"Tmp"_s, u"/tmp"_s, u"names a folder of local sockets"_s)},
        {u"Two hosts"_s, u"'host1,host2'"_s,
         refusal(u"Two hosts"_s, u"host1,host2"_s, u"lists several hosts"_s)},
        {u"Two loopbacks"_s, u"'127.0.0.1,127.0.0.1'"_s,
         refusal(u"Two loopbacks"_s, u"127.0.0.1,127.0.0.1"_s, u"lists several hosts"_s)},
        {u"With options"_s, u"'localhost port=1'"_s,
         refusal(u"With options"_s, u"localhost port=1"_s, u"is no host name or IP address"_s)},
        {u"Long"_s, u"'%1'"_s.arg(longHost),
         refusal(u"Long"_s, longHost.left(80), u"is no host name or IP address"_s)},
        {u"IPv6"_s, u"'::1'"_s,
         u"connection to server at \"::1\", port %1 failed"_s.arg(cluster().port)},
        {u"Unknown name"_s, u"'no-such-host.invalid'"_s,
         u"could not translate host name \"no-such-host.invalid\" to address"_s},
        {u"Reachable"_s, u"'127.0.0.1'"_s,
         u"database \"%1\" does not exist"_s.arg(companyDatabase(10)), true},
    };
    for (int number = 0; number < int(std::size(rows)); ++number) addCompany(rows[number], number);
    for (int number = 0; number < int(std::size(rows)); ++number) {
        const HostileRow& row = rows[number];
        SCOPED_TRACE(row.company.toStdString());
        logIn(row.company);
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors[0].contains(row.seen)) << dialogs.errors[0].toStdString();
        EXPECT_FALSE(dmCon->conVek.isConnected());
        EXPECT_FALSE(dmCon->glLoggedIn);
    }
    const QString log = serverLog();
    for (int number = 0; number < int(std::size(rows)); ++number) {
        SCOPED_TRACE(rows[number].company.toStdString());
        const QString database = companyDatabase(number);
        EXPECT_EQ(log.contains(u"vek@%1 "_s.arg(database)), rows[number].reachesServer);
        EXPECT_FALSE(log.contains(u"[local] vek@%1 "_s.arg(database)));
        if (rows[number].reachesServer) {
            EXPECT_TRUE(
                log.contains(u"database=%1 application_name=wTalvor SSL enabled"_s.arg(database)));
        }
    }
}

}  // namespace
