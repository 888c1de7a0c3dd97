// A Search over a slow report keeps the window painting and showing how far
// it is, keeps the user's input for after it, and stops on Escape or on the
// Stop button: the server cancels the query and the Search fails like a
// failed report.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "agingfixture.h"
#include "grid/stepprogress.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {
namespace {

TfAccountsPayableReceivableAging& window() { return *fAccountsPayableReceivableAging; }
pg::Query& report() { return window().dsview_rest_mon_com_ps_rl; }

// The report's view made to wait ten seconds before its first row.
const QString slowReport =
    u"alter view view_rest_mon_com_ps_rl rename to view_rest_mon_com_ps_rl_fast; "
    u"create view view_rest_mon_com_ps_rl as select * from view_rest_mon_com_ps_rl_fast "
    u"where (select true from pg_sleep(10)); grant select on view_rest_mon_com_ps_rl to vek"_s;
const QString fastReport =
    u"drop view view_rest_mon_com_ps_rl; "
    u"alter view view_rest_mon_com_ps_rl_fast rename to view_rest_mon_com_ps_rl"_s;

// What the window showed while the report query ran.
struct SeenWhileWaiting {
    QString status;
    bool stopShown = false;
    bool reportOpen = true;
    int listedRows = -1;
    QString rateAfterAKey;
};

class StoppedSearch : public AgingTest {
  protected:
    int reportQueriesRunning() const {
        return scalar(
                   u"select count(*) from pg_stat_activity where state = 'active' "
                   u"and query like '%view_rest_mon_com_ps_rl%' and pid <> pg_backend_pid() "
                   u"and datname = current_database()"_s)
            .toInt();
    }
};

TEST_F(StoppedSearch, EscapeOrStopCancelsTheQueryOnTheServerAndTheSearchFails) {
    struct Case {
        const char* name;
        std::function<void()> stop;
    };
    const Case cases[] = {
        {"Escape", [] { QTest::keyClick(&window(), Qt::Key_Escape); }},
        {"the Stop button", [] { QTest::mouseClick(window().ButtonStop, Qt::LeftButton); }},
    };
    searchFor(u"Lei"_s, u"1"_s);
    ASSERT_TRUE(report().isOpen());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(slowReport);
        const auto restore = qScopeGuard([&] { exec(fastReport); });
        dialogs.errors.clear();
        SeenWhileWaiting seen;
        int running = -1;
        QTimer::singleShot(500, [&] {
            seen = {window().LabelWorkStatus->text(),
                    window().ButtonStop->isVisible(),
                    report().isOpen(),
                    window().cxGrid1DBTableView1.rowCount(),
                    {}};
            QTest::keyClick(window().EditExchange, Qt::Key_5);
            seen.rateAfterAKey = window().EditExchange->text();
            running = reportQueriesRunning();
            c.stop();
        });
        QElapsedTimer timer;
        timer.start();
        searchFor(u"EUR"_s, u"2"_s);
        EXPECT_LT(timer.elapsed(), 1500);
        EXPECT_EQ(dialogs.errors, QStringList{u"The Search was stopped."_s});
        EXPECT_TRUE(seen.status.startsWith(u"Searching: 0 rows received, "_s))
            << seen.status.toStdString();
        EXPECT_TRUE(seen.stopShown);
        EXPECT_FALSE(seen.reportOpen);
        EXPECT_EQ(seen.listedRows, 0);
        EXPECT_EQ(seen.rateAfterAKey, u"2"_s);
        EXPECT_EQ(running, 1);
        EXPECT_EQ(reportQueriesRunning(), 0);
        // The key pressed meanwhile is handled once the Search lets input run.
        EXPECT_EQ(window().EditExchange->text(), u"25"_s);
        EXPECT_FALSE(report().isOpen());
        EXPECT_EQ(window().cxGrid1DBTableView1.rowCount(), 0);
        EXPECT_EQ(storedParameters(), u"EUR 2"_s);
        EXPECT_FALSE(window().ButtonStop->isVisible());
        EXPECT_FALSE(window().LabelWorkStatus->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    dialogs.errors.clear();
    searchFor(u"USD"_s, u"3"_s);
    EXPECT_EQ(dialogs.errors, QStringList());
    EXPECT_TRUE(report().isOpen());
    EXPECT_GT(report().rowCount(), 0);
}

// A long grid step (the first collation of a million texts) tells the window
// from inside the model's sort: the window shows how far it is and repaints,
// but runs no event, which could reach the model in the middle of its sort.
TEST_F(StoppedSearch, AGridStepShowsItsProgressAndRunsNoEvents) {
    grid::StepProgress* progress = grid::stepProgress();
    ASSERT_NE(progress, nullptr);
    window().show();
    const QString step = u"Ordering 1,000 texts"_s;
    progress->advanced(step, 0, 1000);
    QTest::qSleep(60);  // past the few frames a step may take unseen
    bool eventRan = false;
    QTimer::singleShot(0, [&] { eventRan = true; });
    progress->advanced(step, 400, 1000);
    EXPECT_EQ(window().LabelWorkStatus->text(), u"Ordering 1,000 texts: 40 %"_s);
    EXPECT_TRUE(window().LabelWorkStatus->isVisible());
    EXPECT_FALSE(eventRan);
    progress->advanced(step, 1000, 1000);
    EXPECT_FALSE(window().LabelWorkStatus->isVisible());
    EXPECT_FALSE(eventRan);
    QApplication::processEvents();
    EXPECT_TRUE(eventRan);
}

}  // namespace
}  // namespace agingtest
