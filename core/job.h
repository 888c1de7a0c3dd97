#pragma once
// Work that would make a window wait (a query, a connect, the packing of a
// workbook) runs as a job on a thread of its own. The window's thread starts
// it and goes back to its event loop; the job's end, or what it raised, comes
// back to that thread as a queued call. The job and its window share only a
// JobControl: the user's request to stop, and how far the job is.
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace wt {

class JobControl {
  public:
    // Read by the job's thread, which ends soon after the request.
    bool stopRequested() const { return stopRequested_.load(); }
    void requestStop() { stopRequested_.store(true); }

    // How far the job is (rows received, rows written): written by the job,
    // read a few times a second by its window.
    void setDone(std::size_t done) { done_.store(done); }
    std::size_t done() const { return done_.load(); }
    // Which of its steps the job is in; the job's owner names them.
    void setStep(int step) { step_.store(step); }
    int step() const { return step_.load(); }

    // From the job's thread: runs what on the owner's thread, from its event
    // loop, in the order asked, unless the owner has let the job go by then.
    void atOwner(std::function<void()> what);

  private:
    friend class Job;
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::size_t> done_{0};
    std::atomic<int> step_{0};
    std::mutex mutex_;
    QObject* owner_ = nullptr;  // null once the owner let the job go
    bool threadEnded_ = false;
    std::condition_variable threadEnd_;
};

class Job {
  public:
    // Runs on the job's thread. What it uses it owns (a connection lent to
    // it, copies of its texts), so that a job let go holds nothing of the
    // window's.
    using Work = std::function<void(JobControl&)>;
    // Runs on the thread that started the job, through the dispatcher, once
    // the work has returned (failure null) or raised (what it raised), and
    // after the work and all it captured are gone.
    using End = std::function<void(std::exception_ptr failure)>;

    Job(Work work, End end);
    // A job still running is asked to stop and waited for a little while
    // (its waits are short slices); one that does not end by then is let go.
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    void requestStop() { control_->requestStop(); }
    const JobControl& control() const { return *control_; }
    // Until its end has run, or it was let go.
    bool isRunning() const { return running_; }
    // The thread goes on alone and its end never runs: for work that holds
    // only what it owns and tidies up after itself (a workbook being packed
    // deletes its temporary file).
    void letGo();

    // Jobs of this process whose threads have not returned yet, let-go ones
    // included.
    static int threadsRunning();

  private:
    void ended(std::exception_ptr failure);
    bool waitForThread(std::chrono::milliseconds limit);

    std::shared_ptr<JobControl> control_;
    std::unique_ptr<QObject> owner_;
    End end_;
    bool running_ = true;
};

}  // namespace wt
