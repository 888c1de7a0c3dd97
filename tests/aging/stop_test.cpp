// A Search over a slow report runs beside the window, which is busy: it
// paints and shows how far the Search is, takes no input for later, and
// stops on Escape, on the Stop button or when closed: the server cancels
// the query and the Search ends like a failed report.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "agingfixture.h"
#include "core/announcement.h"
#include "grid/stepprogress.h"
#include "gridview/datagrid.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/dateedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "tests/support/finishwork.h"
#include "tests/xlsx/workbookreader.h"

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
    bool stopFocused = false;
    bool inputsTakeInput = true;
    bool busyCursor = false;
    bool reportOpen = true;
    int listedRows = -1;
    QString rateAfterAKey;
    QString told;  // to readers, without the focus moving
};

SeenWhileWaiting seenNow() {
    TfAccountsPayableReceivableAging& w = window();
    return {w.LabelWorkStatus->text(),
            w.ButtonStop->isVisible(),
            w.focusWidget() == w.ButtonStop,
            w.Button2->isEnabled() || w.EditExchange->isEnabled() || w.cxGrid1->isEnabled() ||
                w.Button1->isEnabled(),
            w.cursor().shape() == Qt::BusyCursor && QApplication::overrideCursor() == nullptr,
            report().isOpen(),
            w.cxGrid1DBTableView1.rowCount(),
            {},
            wt::lastAnnouncement(w)};
}

class StoppedSearch : public AgingTest {
  protected:
    void makeTheReportSlow() {
        exec(slowReport);
        slow_ = true;
    }
    void makeTheReportFast() {
        exec(fastReport);
        slow_ = false;
    }
    void TearDown() override {
        if (slow_) exec(fastReport);
        AgingTest::TearDown();
    }

  private:
    bool slow_ = false;
};

// While the report query runs the window is busy, not frozen: its inputs
// take nothing (a key typed meanwhile is not applied, then or after), the
// status line counts, Stop has the focus and the window wears a busy cursor
// of its own. Escape or Stop cancels the query on the server within a
// second and the stop is told, not shown as an error.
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
    makeTheReportSlow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.informations.clear();
        SeenWhileWaiting seen;
        int running = -1;
        QTimer::singleShot(500, [&] {
            seen = seenNow();
            QTest::keyClick(window().EditExchange, Qt::Key_5);
            seen.rateAfterAKey = window().EditExchange->text();
            running = reportQueriesRunning();
            c.stop();
        });
        QElapsedTimer timer;
        timer.start();
        searchFor(u"EUR"_s, u"2"_s);
        EXPECT_LT(timer.elapsed(), 1500);
        EXPECT_EQ(dialogs.informations, QStringList{u"The Search was stopped."_s});
        EXPECT_EQ(dialogs.errors, QStringList());
        EXPECT_TRUE(seen.status.startsWith(u"Searching: 0 rows received, "_s))
            << seen.status.toStdString();
        EXPECT_TRUE(seen.stopShown);
        EXPECT_TRUE(seen.stopFocused);
        EXPECT_FALSE(seen.inputsTakeInput);
        EXPECT_TRUE(seen.busyCursor);
        EXPECT_FALSE(seen.reportOpen);
        EXPECT_EQ(seen.listedRows, 0);
        EXPECT_EQ(seen.rateAfterAKey, u"2"_s);
        EXPECT_EQ(seen.told, u"Search started"_s);
        EXPECT_EQ(running, 1);
        EXPECT_EQ(reportQueriesRunning(), 0);
        EXPECT_EQ(window().EditExchange->text(), u"2"_s);
        EXPECT_FALSE(report().isOpen());
        EXPECT_EQ(window().cxGrid1DBTableView1.rowCount(), 0);
        EXPECT_EQ(storedParameters(), u"EUR 2"_s);
        EXPECT_FALSE(window().ButtonStop->isVisible());
        EXPECT_FALSE(window().LabelWorkStatus->isVisible());
        EXPECT_TRUE(window().Button2->isEnabled());
        EXPECT_NE(window().cursor().shape(), Qt::BusyCursor);
    }
    makeTheReportFast();
    dialogs.informations.clear();
    searchFor(u"USD"_s, u"3"_s);
    EXPECT_EQ(dialogs.errors, QStringList());
    EXPECT_TRUE(report().isOpen());
    EXPECT_GT(report().rowCount(), 0);
}

// Clicks that come while a Search runs go to a button that takes none: four
// clicks on Search run one Search.
TEST_F(StoppedSearch, FourClicksOnSearchRunOneSearch) {
    // Each Search saves the parameter row once: the saves count the Searches.
    exec(
        u"create sequence wt_saves; grant usage on sequence wt_saves to vek;"
        u"create function wt_count_save() returns trigger language plpgsql as "
        u"$$ begin perform nextval('wt_saves'); return new; end $$;"
        u"create trigger wt_count_save before update on data_list for each row "
        u"execute function wt_count_save();"
        u"alter view view_rest_mon_com_ps_rl rename to view_rest_mon_com_ps_rl_fast;"
        u"create view view_rest_mon_com_ps_rl as select * from view_rest_mon_com_ps_rl_fast "
        u"where (select true from pg_sleep(0.5)); "
        u"grant select on view_rest_mon_com_ps_rl to vek"_s);
    window().cxDateEdit1->setValue(fixtureDay());
    window().cxDateEdit2->setValue(fixtureDay());
    for (int click = 0; click < 4; ++click) QTest::mouseClick(window().Button2, Qt::LeftButton);
    testsupport::finishWork(window());
    QTest::qWait(100);  // anything the clicks could have left queued
    EXPECT_EQ(dialogs.errors, QStringList());
    EXPECT_TRUE(report().isOpen());
    EXPECT_EQ(scalar(u"select last_value from wt_saves"_s), u"1"_s);
    makeTheReportFast();
}

// A rate typed while a slow Search runs reaches neither that Search nor the
// workbook exported after it: the workbook names what the rows used.
TEST_F(StoppedSearch, ARateTypedDuringASlowSearchIsNeverNamedByTheExport) {
    makeTheReportSlow();
    exec(
        u"drop view view_rest_mon_com_ps_rl; create view view_rest_mon_com_ps_rl as "
        u"select * from view_rest_mon_com_ps_rl_fast where (select true from pg_sleep(1)); "
        u"grant select on view_rest_mon_com_ps_rl to vek"_s);
    window().cxButtonEditCurrency->setText(u"EUR"_s);
    window().EditExchange->setText(u"4.97"_s);
    window().cxDateEdit1->setValue(fixtureDay());
    window().cxDateEdit2->setValue(fixtureDay());
    QTimer::singleShot(300, [] {
        typeInto(window().EditExchange, u"5.1"_s);
        QTest::keyClick(window().EditExchange, Qt::Key_Return);
    });
    search();
    ASSERT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(window().EditExchange->text(), u"4.97"_s);
    const QTemporaryDir folder;
    dialogs.saveAnswer = folder.filePath(u"report.xlsx"_s);
    window().Button1->click();
    testsupport::finishWork(window());
    const QJsonObject book = xlsxtest::readWorkbook(folder.filePath(u"report.xlsx"_s));
    EXPECT_TRUE(book[u"properties"][u"subject"].toString().endsWith(u"EUR at 4.97"_s))
        << book[u"properties"][u"subject"].toString().toStdString();
    report().setCurrentRow(0);
    EXPECT_EQ(report().asFloat(u"curs_raportare"_s), 4.97);
}

// Closed during a Search, the window hides at once; the query is cancelled
// on the server within a second and nothing is told.
TEST_F(StoppedSearch, ClosingTheWindowDuringASearchStopsItWithinASecond) {
    makeTheReportSlow();
    window().cxDateEdit1->setValue(fixtureDay());
    window().cxDateEdit2->setValue(fixtureDay());
    window().Button2->click();
    QTest::qWait(300);
    QElapsedTimer timer;
    timer.start();
    window().close();
    EXPECT_FALSE(window().isVisible());
    testsupport::finishWork(window());
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(reportQueriesRunning(), 0);
    EXPECT_EQ(dialogs.informations, QStringList());
    EXPECT_EQ(dialogs.errors, QStringList());
    window().show();
    EXPECT_FALSE(report().isOpen());
    EXPECT_TRUE(window().Button2->isEnabled());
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
