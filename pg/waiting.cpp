#include "waiting.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace pg {
namespace {

using std::chrono::milliseconds;

// The longest a job's thread waits without looking at a request to stop.
constexpr milliseconds kSlice{50};

// One poll of the socket, at most limit long and never past the deadline;
// true once it is ready.
bool pollSocket(int socket, bool forWriting, Deadline deadline, milliseconds limit) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{socket, short(forWriting ? POLLOUT : POLLIN), 0};
    const int ready = ::poll(&watched, 1, int(std::min(left, limit).count()));
    return ready > 0 || (ready < 0 && errno != EINTR);  // on failure libpq reports it
}

class BlockingWaiting : public Waiting {
  public:
    bool waitForSocket(int socket, bool forWriting, Deadline deadline) override {
        while (!pollSocket(socket, forWriting, deadline, milliseconds(60000)))
            if (std::chrono::steady_clock::now() >= deadline) return false;
        return true;
    }
    void rowsReceived(std::size_t) override {}
    bool stopRequested() const override { return false; }
};

BlockingWaiting blocking;
thread_local Waiting* current = nullptr;

}  // namespace

Waiting& waiting() { return current ? *current : blocking; }

WaitingScope::WaitingScope(Waiting& waiting) : previous_(current) { current = &waiting; }

WaitingScope::~WaitingScope() { current = previous_; }

wt::Job::Work waitingAsJob(std::function<void(wt::JobControl&)> work) {
    return [work = std::move(work)](wt::JobControl& control) {
        JobWaiting waiting(control);
        const WaitingScope scope(waiting);
        work(control);
    };
}

bool JobWaiting::waitForSocket(int socket, bool forWriting, Deadline deadline) {
    return pollSocket(socket, forWriting, deadline, kSlice);
}

}  // namespace pg
