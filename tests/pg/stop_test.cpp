// Database work waits through the waiting in force, which a job's thread
// replaces with one that waits in short slices, and stops when the user
// asks: the server's statement is cancelled (from a thread of its own), a
// connect is given up, and the link lives on; a server that answers nothing
// loses the link within a second. A connection lent to a job refuses every
// other use meanwhile.
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <optional>

#include "core/job.h"
#include "fakeserver.h"
#include "pg/fetch.h"
#include "pg/waiting.h"
#include "pgtest.h"
#include "tests/support/hangingproxy.h"
#include "tests/support/testcluster.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A user who asks to stop after a while (never, by default). Waits in short
// slices, as an event loop does between its events, and counts them.
class WaitingUser : public pg::Waiting {
  public:
    explicit WaitingUser(std::chrono::milliseconds patience = 24h)
        : blocking_(pg::waiting()), stopAt_(Clock::now() + patience) {}

    bool waitForSocket(int socket, bool forWriting, pg::Deadline deadline) override {
        ++waits;
        while (!stopRequested() && Clock::now() < deadline)
            if (blocking_.waitForSocket(socket, forWriting,
                                        std::min(deadline, Clock::now() + 50ms)))
                return true;
        return false;
    }
    void rowsReceived(std::size_t rows) override { reported.push_back(rows); }
    bool stopRequested() const override { return Clock::now() >= stopAt_; }

    int waits = 0;
    std::vector<std::size_t> reported;

  private:
    pg::Waiting& blocking_;
    Clock::time_point stopAt_;
};

class StopTest : public pgtest::ScratchDatabase {
  protected:
    QString backendPid() { return vekScalar(QStringLiteral("select pg_backend_pid()")); }
    // What the backend does now, as the server's own statistics say.
    QString stateOf(const QString& pid) const {
        return scalar(QStringLiteral("select state from pg_stat_activity where pid = %1").arg(pid));
    }
    static qint64 millisecondsOf(const std::function<void()>& action) {
        QElapsedTimer timer;
        timer.start();
        action();
        return timer.elapsed();
    }
};

// The rows are counted as they come, and the waiting in force does the
// waiting, so that a window can paint meanwhile.
TEST_F(StopTest, AQueryWaitsThroughTheWaitingInForceAndReportsItsRows) {
    WaitingUser user;
    const pg::WaitingScope scope(user);
    auto q =
        query(QStringLiteral("select n from generate_series(1, 10000) n "
                             "where (select true from pg_sleep(0.3))"));
    q->open();
    EXPECT_EQ(q->rowCount(), 10000);
    EXPECT_GT(user.waits, 1);
    std::vector<std::size_t> everyThousandOrSo;
    for (std::size_t rows = 1024; rows < 10000; rows += 1024) everyThousandOrSo.push_back(rows);
    EXPECT_EQ(user.reported, everyThousandOrSo);
}

TEST_F(StopTest, AStoppedQueryIsCancelledOnTheServerAndTheConnectionLivesOn) {
    const QString pid = backendPid();
    auto q = query(QStringLiteral("select 1 where (select true from pg_sleep(10))"));
    {
        WaitingUser user(300ms);
        const pg::WaitingScope scope(user);
        const qint64 took = millisecondsOf([&] { EXPECT_THROW(q->open(), pg::Stopped); });
        EXPECT_LT(took, 1300);
    }
    EXPECT_FALSE(q->isOpen());
    EXPECT_EQ(stateOf(pid), QStringLiteral("idle"));
    EXPECT_EQ(backendPid(), pid);
}

TEST_F(StopTest, AStoppedConnectIsGivenUpAtOnce) {
    pgtest::FakeServer server(pgtest::FakeServer::Behaviour::Silent);
    connection().setPort(server.port());
    connection().setConnectTimeout(5);
    WaitingUser user(300ms);
    const pg::WaitingScope scope(user);
    const qint64 took =
        millisecondsOf([&] { EXPECT_THROW(connection().ensureConnected(), pg::Stopped); });
    EXPECT_LT(took, 1300);
    EXPECT_FALSE(connection().isConnected());
}

// Work run as a window runs it: on a job of its own, its waits the job's.
struct JobRun {
    std::optional<QString> failure;  // set once the job has ended: its error, or empty
    std::unique_ptr<wt::Job> job;

    explicit JobRun(std::function<void()> work)
        : job(std::make_unique<wt::Job>(
              pg::waitingAsJob([work = std::move(work)](wt::JobControl&) { work(); }),
              [this](std::exception_ptr error) {
                  failure = QString();
                  try {
                      if (error) std::rethrow_exception(error);
                  } catch (const pg::Stopped&) {
                      failure = QStringLiteral("stopped");
                  } catch (const wt::Error& e) {
                      failure = e.message();
                  }
              })) {}
    bool waitForEnd(int milliseconds = 20000) {
        return QTest::qWaitFor([&] { return failure.has_value(); }, milliseconds);
    }
};

// A query and a short statement, each stopped while the server works on it:
// when the server answers the cancel the link lives on; when it answers
// nothing at all (its processes stopped), the cancel request waits on a
// thread of its own and the link is given up, within a second either way.
TEST_F(StopTest, AStopEndsWithinASecondWhateverTheServerDoes) {
    exec(QStringLiteral("create table held (n integer); grant all on held to vek"));
    testsupport::OtherSession holder(database());
    holder.start(QStringLiteral("begin; lock table held"));
    holder.finish();
    struct Work {
        const char* name;
        std::function<void(pg::Connection&)> run;
    };
    const Work works[] = {
        {"a query",
         [](pg::Connection& c) {
             pg::Query q(QStringLiteral("dsTest"), c, {QStringLiteral("select pg_sleep(10)")});
             q.open();
         }},
        {"a statement",
         [](pg::Connection& c) { pg::execute(c, "insert into held values (1)", {}); }},
    };
    struct Case {
        const Work& work;
        bool serverAnswers;
    };
    std::vector<Case> cases;
    for (const Work& work : works)
        for (const bool answers : {true, false}) cases.push_back({work, answers});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.work.name) +
                     (c.serverAnswers ? ", answered" : ", not answered"));
        testsupport::HangingProxy server(testsupport::cluster().port);
        pg::ConnectionSettings settings = vekSettings(database());
        settings.port = server.port();
        pg::Connection connection(QStringLiteral("conTest"), settings);
        pg::Query pidQuery(QStringLiteral("dsPid"), connection,
                           {QStringLiteral("select pg_backend_pid()")});
        pidQuery.open();
        const QString pid = pidQuery.table().column(0).asText(0);
        JobRun run([&] { c.work.run(connection); });
        QTest::qWait(300);
        if (!c.serverAnswers) server.hang();
        QElapsedTimer timer;
        timer.start();
        run.job->requestStop();
        ASSERT_TRUE(run.waitForEnd());
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(*run.failure, QStringLiteral("stopped"));
        EXPECT_EQ(connection.isConnected(), c.serverAnswers);
        if (c.serverAnswers) {
            EXPECT_EQ(stateOf(pid), QStringLiteral("idle"));
        }
    }
    holder.start(QStringLiteral("rollback"));
    holder.finish();
}

// While a job has the connection, the window's thread cannot use it: it is
// told so, instead of two threads sharing one link; the link comes back with
// the connection.
TEST_F(StopTest, AConnectionLentToAJobRefusesEveryOtherUse) {
    const QString pid = backendPid();
    std::unique_ptr<pg::Connection> lent = connection().lend();
    JobRun run([&] { pg::execute(*lent, "select pg_sleep(0.3)", {}); });
    const QString refusal =
        QStringLiteral("conTest: the connection is in use by work that has not ended yet");
    EXPECT_EQ(pgtest::errorOf([&] { connection().ensureConnected(); }), refusal);
    EXPECT_EQ(pgtest::errorOf([&] { query(QStringLiteral("select 1"))->open(); }), refusal);
    EXPECT_EQ(pgtest::errorOf([&] { connection().setDatabase(QStringLiteral("other")); }), refusal);
    EXPECT_FALSE(connection().isConnected());
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(*run.failure, QString());
    connection().takeBack(std::move(lent));
    EXPECT_EQ(backendPid(), pid);
}

}  // namespace
