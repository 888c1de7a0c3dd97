// The Search among other clients of the same company database, which share
// the one parameter row: another client's save at any point of a Search,
// and a Search after a save that failed.
#include <QLineEdit>
#include <QTimer>

#include "agingfixture.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "tests/support/testcluster.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {
namespace {

TfAccountsPayableReceivableAging& window() { return *fAccountsPayableReceivableAging; }
pg::Query& report() { return window().dsview_rest_mon_com_ps_rl; }

// Another user's Search, as far as the parameter row is concerned.
const QString otherUsersSave =
    u"update data_list set moneda_raportare = 'USD', curs_raportare = 3"_s;

QStringList reportedCurrencies() {
    QStringList currencies;
    for (int row = 0; row < report().rowCount(); ++row) {
        report().setCurrentRow(row);
        currencies << report().asText(u"moneda_raportare"_s);
    }
    currencies.removeDuplicates();
    return currencies;
}

using SearchAmongOtherClients = AgingTest;

// Where a Search lets events run, a timer of the test sends the other
// client's save: before the Search reads the row, while its report is
// closed, and after its report was read.
enum class Point { BeforeTheRowIsRead, WhileTheReportIsClosed, AfterTheReportWasRead };

TEST_F(SearchAmongOtherClients, AnotherClientsSaveNeverReachesThisSearchsReport) {
    struct Case {
        const char* name;
        Point point;
        QString storedAtTheEnd;
    };
    const Case cases[] = {
        {"before the row is read", Point::BeforeTheRowIsRead, u"EUR 2"_s},
        {"while the report is closed", Point::WhileTheReportIsClosed, u"USD 3"_s},
        {"after the report was read", Point::AfterTheReportWasRead, u"USD 3"_s},
    };
    searchFor(u"Lei"_s, u"1"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::OtherSession other(database);
        const auto sendTheSave = [&] {
            QTimer::singleShot(0, [&] { other.start(otherUsersSave); });
        };
        QMetaObject::Connection trigger;
        if (c.point == Point::BeforeTheRowIsRead) sendTheSave();
        if (c.point == Point::WhileTheReportIsClosed)
            trigger = QObject::connect(&report(), &pg::Query::closed, sendTheSave);
        if (c.point == Point::AfterTheReportWasRead)
            trigger = QObject::connect(&report(), &pg::Query::opened, sendTheSave);
        searchFor(u"EUR"_s, u"2"_s);
        QObject::disconnect(trigger);
        EXPECT_EQ(dialogs.errors, QStringList());
        EXPECT_EQ(reportedCurrencies(), QStringList{u"EUR"_s});
        other.finish();
        EXPECT_EQ(storedParameters(), c.storedAtTheEnd);
    }
}

// A save that failed leaves the row in editing; meanwhile another client
// changes the row. The next Search still saves what the window shows and
// runs the report with it.
TEST_F(SearchAmongOtherClients, ASearchAfterAFailedSaveSavesAndRuns) {
    struct Case {
        const char* name;
        QString failure;  // what the trigger does to the save
        QString message;  // a part of the error shown
    };
    const Case cases[] = {
        {"refused by the server", u"raise exception 'the disk is full'"_s, u"the disk is full"_s},
        {"a lost connection", u"perform pg_terminate_backend(pg_backend_pid())"_s, u"connection"_s},
    };
    searchFor(u"Lei"_s, u"1"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(
            u"create function fail_save() returns trigger language plpgsql as $$ begin %1; "
            u"return new; end $$; create trigger fail_save before update on data_list "
            u"for each row execute function fail_save()"_s.arg(c.failure));
        dialogs.errors.clear();
        searchFor(u"EUR"_s, u"2"_s);
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors[0].contains(c.message)) << dialogs.errors[0].toStdString();
        exec(u"drop trigger fail_save on data_list; drop function fail_save()"_s);
        exec(otherUsersSave);
        dialogs.errors.clear();
        searchFor(u"GBP"_s, u"4"_s);
        EXPECT_EQ(dialogs.errors, QStringList());
        EXPECT_EQ(storedParameters(), u"GBP 4"_s);
        EXPECT_EQ(reportedCurrencies(), QStringList{u"GBP"_s});
    }
}

}  // namespace
}  // namespace agingtest
