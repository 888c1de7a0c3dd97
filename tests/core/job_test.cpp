// Work beside the window: a job's end, or what it raised, comes back to the
// thread that started it, after what the job asked to run there; a job
// destroyed or let go never ends there; steps run from the event loop.
#include "core/job.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <optional>
#include <thread>

#include "core/errors.h"
#include "core/steps.h"

namespace {

using namespace std::chrono_literals;

TEST(Job, ItsEndComesBackToItsThreadAfterWhatItAskedToRunThere) {
    struct Case {
        const char* name;
        bool raises;
    };
    for (const Case c : {Case{"returns", false}, Case{"raises", true}}) {
        SCOPED_TRACE(c.name);
        QStringList seen;
        std::optional<QString> failure;
        QThread* endThread = nullptr;
        wt::Job job(
            [&](wt::JobControl& control) {
                control.atOwner([&] { seen << "asked"; });
                control.setDone(42);
                if (c.raises) throw wt::Error("the disk is full");
            },
            [&](std::exception_ptr error) {
                endThread = QThread::currentThread();
                seen << "end";
                failure = QString();
                try {
                    if (error) std::rethrow_exception(error);
                } catch (const wt::Error& e) {
                    failure = e.message();
                }
            });
        ASSERT_TRUE(QTest::qWaitFor([&] { return failure.has_value(); }, 5000));
        EXPECT_EQ(seen, (QStringList{"asked", "end"}));
        EXPECT_EQ(endThread, QThread::currentThread());
        EXPECT_EQ(*failure, c.raises ? QString("the disk is full") : QString());
        EXPECT_EQ(job.control().done(), 42u);
        EXPECT_FALSE(job.isRunning());
    }
}

// A job that is destroyed asks its work to stop and waits a little while;
// one let go goes on alone. Neither ends on the thread that started it.
TEST(Job, AJobDestroyedOrLetGoNeverEndsThere) {
    std::atomic<bool> sawStop{false};
    bool ended = false;
    {
        wt::Job job(
            [&](wt::JobControl& control) {
                while (!control.stopRequested()) std::this_thread::sleep_for(5ms);
                sawStop = true;
            },
            [&](std::exception_ptr) { ended = true; });
    }
    EXPECT_TRUE(sawStop);
    std::atomic<bool> release{false};
    {
        wt::Job job(
            [&](wt::JobControl&) {
                while (!release) std::this_thread::sleep_for(5ms);
            },
            [&](std::exception_ptr) { ended = true; });
        job.letGo();
        EXPECT_FALSE(job.isRunning());
    }
    EXPECT_EQ(wt::Job::threadsRunning(), 1);
    release = true;
    EXPECT_TRUE(QTest::qWaitFor([] { return wt::Job::threadsRunning() == 0; }, 5000));
    QTest::qWait(50);
    EXPECT_FALSE(ended);
}

TEST(Steps, RunFromTheEventLoopUntilDoneOrFailed) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        int done = 0;
        std::optional<bool> failed;
        wt::Steps steps(
            [&] {
                if (fails && done == 2) throw wt::Error("no room");
                return ++done == 5;
            },
            [&](std::exception_ptr failure) { failed = bool(failure); });
        EXPECT_EQ(done, 0);  // not from the constructor
        ASSERT_TRUE(QTest::qWaitFor([&] { return failed.has_value(); }, 5000));
        EXPECT_EQ(*failed, fails);
        EXPECT_EQ(done, fails ? 2 : 5);
    }
}

}  // namespace
