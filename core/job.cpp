#include "job.h"

#include <thread>

#include "dispatch.h"

namespace wt {
namespace {

std::atomic<int> threads{0};

// A job that was asked to stop ends within one slice of its waits plus the
// half second it gives a server to answer a cancel; closing a window waits
// for that much, never more.
constexpr std::chrono::milliseconds kStopWait{800};

}  // namespace

void JobControl::atOwner(std::function<void()> what) {
    const std::lock_guard lock(mutex_);
    if (owner_) QMetaObject::invokeMethod(owner_, std::move(what), Qt::QueuedConnection);
}

Job::Job(Work work, End end)
    : control_(std::make_shared<JobControl>()),
      owner_(std::make_unique<QObject>()),
      end_(std::move(end)) {
    control_->owner_ = owner_.get();
    ++threads;
    std::thread([this, control = control_, work = std::move(work)]() mutable {
        std::exception_ptr failure;
        try {
            work(*control);
        } catch (...) {
            failure = std::current_exception();
        }
        work = nullptr;
        // Only queued: the job itself is touched on its owner's thread alone.
        control->atOwner([this, failure] { ended(failure); });
        --threads;
        {
            const std::lock_guard lock(control->mutex_);
            control->threadEnded_ = true;
        }
        control->threadEnd_.notify_all();
    }).detach();
}

Job::~Job() {
    if (running_) {
        control_->requestStop();
        waitForThread(kStopWait);
    }
    const std::lock_guard lock(control_->mutex_);
    control_->owner_ = nullptr;
}

bool Job::waitForThread(std::chrono::milliseconds limit) {
    std::unique_lock lock(control_->mutex_);
    return control_->threadEnd_.wait_for(lock, limit, [&] { return control_->threadEnded_; });
}

void Job::letGo() {
    running_ = false;
    const std::lock_guard lock(control_->mutex_);
    control_->owner_ = nullptr;
}

// The owner may let the job go in its end: nothing of the job is touched after.
void Job::ended(std::exception_ptr failure) {
    running_ = false;
    const End end = std::move(end_);
    dispatch([&] { end(failure); });
}

int Job::threadsRunning() { return threads.load(); }

}  // namespace wt
