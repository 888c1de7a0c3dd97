#include "steps.h"

#include "dispatch.h"

namespace wt {

Steps::Steps(Step step, End end) : step_(std::move(step)), end_(std::move(end)) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &Steps::next);
    timer_.start();
}

void Steps::next() {
    try {
        if (!step_()) return;
    } catch (...) {
        return finish(std::current_exception());
    }
    finish(nullptr);
}

// The owner may destroy the steps in its end: nothing of them is touched after.
void Steps::finish(std::exception_ptr failure) {
    timer_.stop();
    const End end = std::move(end_);
    dispatch([&] { end(failure); });
}

}  // namespace wt
