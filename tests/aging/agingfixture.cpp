/*
 * Each aging test runs in a fresh company database named after the test, with fake dialogs, dmCon
 * pointed at the local cluster, and the aging window and currency picker created as at start-up.
 * SetUp builds these in that order, and TearDown deletes the windows and connection holder,
 * restores the previous dialogs and drops the database. The helpers press Search and wait for its
 * work, type into fields as a user does, and run SQL as superuser on the test's database.
 */
#include "agingfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/u_dmCon.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/dateedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "reports/aging/u_fCurrency.h"
#include "tests/support/finishwork.h"
#include "tests/support/testcluster.h"
#include "ui/windowstyle.h"

namespace agingtest {
namespace {

// Test programs and the cases of one program run in parallel: each case
// works in a database of its own.
QString databaseForCurrentTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name =
        QStringLiteral("wt_aging_%1_%2")
            .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()))
            .toLower();
    // Replaces every non-letter, non-digit character with an underscore, so suite "SearchesAtOnce"
    // and a test name become one lower-case identifier.
    for (QChar& c : name)
        if (!c.isLetterOrNumber()) c = u'_';
    // Cut to 63 characters, the length PostgreSQL keeps of an identifier.
    return name.left(63);
}

}  // namespace

void typeInto(QWidget* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    // Ctrl+A selects the old text so the typed keys replace it. An empty text types nothing, so
    // Backspace deletes the selection instead.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

int FakeDialogs::showModal(QDialog& window) {
    window.show();
    // The picker reads its list on a job when shown. Waiting here lets whileModal see the list
    // already read.
    if (window.inherits("TfCurrency")) testsupport::finishWork(static_cast<TfCurrency&>(window));
    // With no whileModal set, the dialog returns 0.
    const int result = whileModal ? whileModal(window) : 0;
    window.hide();
    return result;
}

void AgingTest::SetUp() {
    wt::installDesignFonts();  // as the client does at start
    database = databaseForCurrentTest();
    testsupport::createCompanyDatabase(database, data_ == Data::Demo);
    if (data_ == Data::Fixture)
        testsupport::superuserExecFile(database, QStringLiteral("tests/aging/aging-fixture.sql"));
    // The previous dialogs are kept so that TearDown can put them back.
    previousDialogs_ = wt::setDialogs(&dialogs);
    dmCon = new TdmCon;
    dmCon->conVek.setServer(QStringLiteral("127.0.0.1"));
    dmCon->conVek.setPort(testsupport::cluster().port);
    dmCon->conVek.setDatabase(database);
    fAccountsPayableReceivableAging = new TfAccountsPayableReceivableAging;
    fCurrency = new TfCurrency;
    // A fixed clock makes date-dependent results the same on every run.
    fAccountsPayableReceivableAging->setClock([] { return fixtureDay(); });
    fAccountsPayableReceivableAging->show();
}

void AgingTest::TearDown() {
    delete fCurrency;
    fCurrency = nullptr;
    delete fAccountsPayableReceivableAging;
    fAccountsPayableReceivableAging = nullptr;
    delete dmCon;
    dmCon = nullptr;
    wt::setDialogs(previousDialogs_);
    testsupport::dropDatabase(database);
}

void AgingTest::search() {
    fAccountsPayableReceivableAging->Button2->click();
    testsupport::finishWork(*fAccountsPayableReceivableAging);
}

void AgingTest::searchAtFixtureDay() {
    fAccountsPayableReceivableAging->cxDateEdit1->setValue(fixtureDay());
    fAccountsPayableReceivableAging->cxDateEdit2->setValue(fixtureDay());
    search();
}

void AgingTest::searchFor(const QString& currency, const QString& rate) {
    fAccountsPayableReceivableAging->cxButtonEditCurrency->setText(currency);
    fAccountsPayableReceivableAging->EditExchange->setText(rate);
    searchAtFixtureDay();
}

QString AgingTest::storedParameters() const {
    return scalar(
        QStringLiteral("select moneda_raportare || ' ' || curs_raportare from data_list"));
}

QString AgingTest::scalar(const QString& sql) const {
    return testsupport::superuserScalar(database, sql);
}

int AgingTest::reportQueriesRunning() const {
    // pg_backend_pid excludes this counting query, whose own text also contains the view name.
    return scalar(QStringLiteral("select count(*) from pg_stat_activity where state = 'active' "
                                 "and query like '%view_rest_mon_com_ps_rl%' and pid <> "
                                 "pg_backend_pid() and datname = current_database()"))
        .toInt();
}

void AgingTest::exec(const QString& sql) const { testsupport::superuserExec(database, sql); }

}  // namespace agingtest
