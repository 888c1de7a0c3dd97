// Several clients of one company database, which share the one parameter
// row. Their Searches are run step by step in every order (as PostgreSQL's
// isolation tests run their sessions), and as the windows run them, on jobs
// of their own at the same moment: no client waits for another's report, and
// every report's rows were made with the parameters its own client saved.
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <random>

#include "agingfixture.h"
#include "core/errors.h"
#include "data/u_dmCon.h"
#include "reports/aging/agingqueries.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/reportsession.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "tests/support/finishwork.h"
#include "tests/support/testcluster.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {
namespace {

using aging::ReportParameters;

TfAccountsPayableReceivableAging& window() { return *fAccountsPayableReceivableAging; }
pg::Query& report() { return window().dsview_rest_mon_com_ps_rl; }

}  // namespace
}  // namespace agingtest

namespace aging {
void PrintTo(const ReportParameters& p, std::ostream* out) {
    *out << p.issuedUntil.toString(Qt::ISODate).toStdString() << ' '
         << p.paidUntil.toString(Qt::ISODate).toStdString() << ' ' << p.currency.toStdString()
         << ' ' << p.rate;
}
}  // namespace aging

namespace agingtest {
namespace {

// Each client Searches a currency and a rate of its own.
ReportParameters parametersOf(int client) {
    const QStringList currencies = {u"EUR"_s, u"USD"_s, u"GBP"_s};
    return {{2024, 6, 15}, {2024, 6, 15}, currencies[client], 2.0 + client};
}

// The currencies and rates a report's rows were converted with.
QStringList madeWith(pg::QueryRows& rows) {
    const pg::Table& table = rows.table;
    const pg::Column& currency = table.column(table.indexOf(u"moneda_raportare"_s));
    const pg::Column& rate = table.column(table.indexOf(u"curs_raportare"_s));
    QStringList seen;
    for (int row = 0; row < table.rowCount(); ++row)
        seen << currency.asText(row) + u' ' + QString::number(rate.asFloat(row));
    seen.removeDuplicates();
    return seen;
}

QString expectedMadeWith(const ReportParameters& parameters) {
    return parameters.currency + u' ' + QString::number(parameters.rate);
}

// A client of its own: a connection, and its Search taken step by step.
struct SteppedClient {
    SteppedClient(const pg::ConnectionSettings& settings, ReportParameters wanted)
        : connection(u"conVek"_s, settings),
          report(u"dsview_rest_mon_com_ps_rl"_s, connection, aging::reportText(),
                 aging::reportColumns()),
          steps(connection, wanted, pg::QueryRun(report), control),
          parameters(std::move(wanted)) {}

    pg::Connection connection;
    pg::Query report;
    wt::JobControl control;
    aging::SearchSteps steps;
    ReportParameters parameters;
};

enum Step { Save, Check, Read };

class SearchesInterleaved : public AgingTest {
  protected:
    // Runs the clients' three steps in the order given (one client number
    // per step). A client's check must find its save exactly when no other
    // client saved in between, and a client that found it reads rows made
    // with its own parameters.
    void runInOrder(const std::vector<int>& order) {
        const int clients = *std::max_element(order.begin(), order.end()) + 1;
        std::vector<std::unique_ptr<SteppedClient>> client;
        for (int c = 0; c < clients; ++c)
            client.push_back(
                std::make_unique<SteppedClient>(dmCon->conVek.settings(), parametersOf(c)));
        std::vector<int> next(size_t(clients), Save);
        std::vector<bool> holds(size_t(clients), false);
        int lastSaver = -1;
        std::vector<int> saverBeforeCheck(size_t(clients), -1);
        for (const int c : order) {
            SteppedClient& me = *client[size_t(c)];
            switch (next[size_t(c)]++) {
                case Save:
                    me.steps.saveParameters();
                    lastSaver = c;
                    break;
                case Check:
                    holds[size_t(c)] = me.steps.snapshotHoldsTheSave();
                    EXPECT_EQ(holds[size_t(c)], lastSaver == c) << "client " << c;
                    break;
                case Read:
                    if (!holds[size_t(c)]) break;  // the job would save again
                    pg::QueryRows rows = me.steps.readReport();
                    EXPECT_EQ(madeWith(rows), QStringList{expectedMadeWith(me.parameters)})
                        << "client " << c;
                    EXPECT_EQ(me.steps.saved(), me.parameters);
                    break;
            }
        }
    }

    static std::string described(const std::vector<int>& order) {
        std::string text;
        for (const int c : order) text += char('A' + c);
        return text;
    }
};

TEST_F(SearchesInterleaved, TwoSearchesInEveryOrder) {
    std::vector<int> order = {0, 0, 0, 1, 1, 1};
    do {
        SCOPED_TRACE(described(order));
        runInOrder(order);
    } while (std::next_permutation(order.begin(), order.end()));
}

// Of the 1,680 orders of three Searches, a fixed sample.
TEST_F(SearchesInterleaved, ThreeSearchesInManyOrders) {
    std::vector<int> order = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    std::mt19937 random(2812);
    for (int sample = 0; sample < 60; ++sample) {
        std::shuffle(order.begin(), order.end(), random);
        SCOPED_TRACE(described(order));
        runInOrder(order);
    }
}

// Another save put between a Search's commit and its snapshot (the row
// changed as its save commits, once per save, as another client's save
// would change it): the Search saves and reads again, and shows rows of its
// own parameters; when that happens every time, it says so plainly instead.
TEST_F(SearchesInterleaved, ASaveBetweenTheCommitAndTheSnapshotMakesTheSearchSaveAgain) {
    struct Case {
        const char* name;
        int otherSaves;
        QStringList errors;
        QString storedAtTheEnd;
    };
    const Case cases[] = {
        {"once", 1, {}, u"EUR 2"_s},
        {"every time",
         1000,
         {u"Other users saved their own report parameters each time this Search was about to "
          u"read its report (5 times in a row), so no report is shown. Please Search again."_s},
         u"EUR 3"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(
            u"create sequence wt_others; grant usage on sequence wt_others to vek; "
            u"create function wt_other_save() returns trigger language plpgsql as $$ begin "
            u"if current_setting('wt.other_saved', true) is distinct from 'yes' then "
            u"perform set_config('wt.other_saved', 'yes', true); "
            u"if nextval('wt_others') <= %1 then "
            u"update data_list set curs_raportare = curs_raportare + 1; end if; end if; "
            u"return null; end $$; "
            u"create constraint trigger wt_other_save after update on data_list "
            u"deferrable initially deferred for each row execute function wt_other_save()"_s.arg(
                c.otherSaves));
        aging::ReportSession session(dmCon->conVek);
        std::optional<QStringList> errors;
        QObject::connect(&session, &aging::ReportSession::searchEnded,
                         [&](std::exception_ptr failure) {
                             errors = QStringList();
                             try {
                                 if (failure) std::rethrow_exception(failure);
                             } catch (const wt::Error& error) {
                                 errors->append(error.message());
                             }
                         });
        session.search(parametersOf(0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return errors.has_value(); }, 30000));
        EXPECT_EQ(*errors, c.errors);
        EXPECT_EQ(session.dsview_rest_mon_com_ps_rl.isOpen(), c.errors.isEmpty());
        EXPECT_EQ(session.shownParameters().has_value(), c.errors.isEmpty());
        if (c.errors.isEmpty()) {
            EXPECT_EQ(*session.shownParameters(), parametersOf(0));
            EXPECT_EQ(scalar(u"select count(distinct moneda_raportare || curs_raportare) "
                             u"from data_list"_s),
                      u"1"_s);
        }
        EXPECT_EQ(storedParameters(), c.storedAtTheEnd);
        EXPECT_EQ(scalar(u"select least(last_value, 6) from wt_others"_s),
                  c.errors.isEmpty() ? u"2"_s : u"5"_s);
        exec(
            u"drop trigger wt_other_save on data_list; drop function wt_other_save(); "
            u"drop sequence wt_others; update data_list set curs_raportare = 1"_s);
    }
}

// The report made to wait a second, so that Searches overlap.
const QString slowReport =
    u"alter view view_rest_mon_com_ps_rl rename to view_rest_mon_com_ps_rl_fast; "
    u"create view view_rest_mon_com_ps_rl as select * from view_rest_mon_com_ps_rl_fast "
    u"where (select true from pg_sleep(1)); grant select on view_rest_mon_com_ps_rl to vek"_s;

using SearchesAtOnce = AgingTest;

// Two and three clients press Search at the same moment, each on a
// connection of its own, as the windows run it: the reports run side by side
// on the server (no Search waits for another's), and each client shows rows
// of its own parameters and names them.
TEST_F(SearchesAtOnce, NoClientWaitsForAnotherAndEachShowsItsOwnParameters) {
    exec(slowReport);
    for (const int clients : {2, 3}) {
        SCOPED_TRACE(clients);
        std::vector<std::unique_ptr<pg::Connection>> connections;
        std::vector<std::unique_ptr<aging::ReportSession>> sessions;
        int ended = 0;
        QStringList errors;
        for (int c = 0; c < clients; ++c) {
            connections.push_back(
                std::make_unique<pg::Connection>(u"conVek"_s, dmCon->conVek.settings()));
            sessions.push_back(std::make_unique<aging::ReportSession>(*connections.back()));
            QObject::connect(sessions.back().get(), &aging::ReportSession::searchEnded,
                             [&](std::exception_ptr failure) {
                                 ++ended;
                                 if (failure) errors << u"a Search failed"_s;
                             });
        }
        for (int c = 0; c < clients; ++c) sessions[size_t(c)]->search(parametersOf(c));
        int mostAtOnce = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                mostAtOnce = std::max(mostAtOnce, reportQueriesRunning());
                return ended == clients;
            },
            30000));
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(mostAtOnce, clients);
        for (int c = 0; c < clients; ++c) {
            aging::ReportSession& session = *sessions[size_t(c)];
            ASSERT_TRUE(session.shownParameters());
            EXPECT_EQ(*session.shownParameters(), parametersOf(c));
            pg::Query& rows = session.dsview_rest_mon_com_ps_rl;
            ASSERT_GT(rows.rowCount(), 0);
            for (int row = 0; row < rows.rowCount(); ++row) {
                rows.setCurrentRow(row);
                EXPECT_EQ(rows.asText(u"moneda_raportare"_s), parametersOf(c).currency);
                EXPECT_EQ(rows.asFloat(u"curs_raportare"_s), parametersOf(c).rate);
            }
        }
    }
}

// A colleague whose client stalled in the middle of its Search (its report
// under way, its process stopped) holds nothing another Search waits for.
TEST_F(SearchesAtOnce, AColleagueStalledInTheMiddleOfASearchDelaysNobody) {
    SteppedClient colleague(dmCon->conVek.settings(), parametersOf(1));
    colleague.steps.saveParameters();
    ASSERT_TRUE(colleague.steps.snapshotHoldsTheSave());  // and then it stalls
    searchFor(u"EUR"_s, u"2"_s);
    EXPECT_EQ(dialogs.errors, QStringList());
    ASSERT_TRUE(report().isOpen());
    report().setCurrentRow(0);
    EXPECT_EQ(report().asText(u"moneda_raportare"_s), u"EUR"_s);
    EXPECT_EQ(storedParameters(), u"EUR 2"_s);
}

// Another program keeps a change of the row uncommitted (psql in a
// transaction): the one wait a shared row cannot avoid. The Search says so,
// keeps counting, and Escape stops it within a second.
TEST_F(SearchesAtOnce, ARowHeldByAnotherProgramIsShownAsSuchAndCanBeStopped) {
    testsupport::OtherSession psql(database);
    psql.start(u"begin; update data_list set moneda_raportare = 'XYZ'"_s);
    psql.finish();
    QStringList statuses;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        statuses << window().LabelWorkStatus->text();
        statuses.removeDuplicates();
        statuses.removeAll(QString());
    });
    watch.start(100);
    QTimer::singleShot(1500, [] { QTest::keyClick(&window(), Qt::Key_Escape); });
    QElapsedTimer timer;
    timer.start();
    searchFor(u"EUR"_s, u"2"_s);
    EXPECT_LT(timer.elapsed(), 2500);
    const QStringList waiting = statuses.filter(
        QRegularExpression(u"^Waiting for another session that holds the report parameters, "
                           u"[0-9.]+ s$"_s));
    EXPECT_GE(waiting.size(), 3) << statuses.join(u" | ").toStdString();
    EXPECT_EQ(statuses.last(), waiting.value(waiting.size() - 1));
    EXPECT_EQ(dialogs.informations, QStringList{u"The Search was stopped."_s});
    EXPECT_EQ(dialogs.errors, QStringList());
    psql.start(u"rollback"_s);
    psql.finish();
    searchFor(u"EUR"_s, u"2"_s);
    EXPECT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(storedParameters(), u"EUR 2"_s);
}

// A save that failed leaves nothing behind; meanwhile another client
// changes the row. The next Search still saves what the window shows and
// runs the report with it.
TEST_F(SearchesAtOnce, ASearchAfterAFailedSaveSavesAndRuns) {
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
        exec(u"update data_list set moneda_raportare = 'USD', curs_raportare = 3"_s);
        dialogs.errors.clear();
        searchFor(u"GBP"_s, u"4"_s);
        EXPECT_EQ(dialogs.errors, QStringList());
        EXPECT_EQ(storedParameters(), u"GBP 4"_s);
        report().setCurrentRow(0);
        EXPECT_EQ(report().asText(u"moneda_raportare"_s), u"GBP"_s);
    }
}

}  // namespace
}  // namespace agingtest
