#include "waiting.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace pg {
namespace {

class BlockingWaiting : public Waiting {
  public:
    bool waitForSocket(int socket, bool forWriting, Deadline deadline) override {
        pollfd watched{socket, short(forWriting ? POLLOUT : POLLIN), 0};
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            const int ready = ::poll(&watched, 1, int(std::min<long long>(left.count(), 60000)));
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return true;  // libpq reports the failure
        }
    }
    void rowsReceived(std::size_t) override {}
    bool stopRequested() const override { return false; }
};

BlockingWaiting blocking;
Waiting* current = &blocking;

}  // namespace

Waiting& waiting() { return *current; }

WaitingScope::WaitingScope(Waiting& waiting) : previous_(current) { current = &waiting; }

WaitingScope::~WaitingScope() { current = previous_; }

}  // namespace pg
