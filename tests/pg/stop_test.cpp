// Long database work waits through the waiting in force, which a window
// replaces to keep painting, and stops when the user asks: the server's
// statement is cancelled, a connect is given up, and the link lives on.
#include <QElapsedTimer>
#include <algorithm>

#include "fakeserver.h"
#include "pg/waiting.h"
#include "pgtest.h"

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
    EXPECT_EQ(user.reported, (std::vector<std::size_t>{4096, 8192}));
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

}  // namespace
