#include "stepprogress.h"

#include <algorithm>

namespace grid {

namespace {

StepProgress* current = nullptr;

}  // namespace

StepProgress* stepProgress() { return current; }

StepProgressScope::StepProgressScope(StepProgress& progress) : previous_(current) {
    current = &progress;
}

StepProgressScope::~StepProgressScope() { current = previous_; }

StepReporter::StepReporter(StepProgress* listener, QString step, std::size_t total)
    : listener_(listener), step_(std::move(step)), total_(std::max<std::size_t>(total, 1)) {}

// An estimated total may fall short: the step is not done before its end.
void StepReporter::report() { listener_->advanced(step_, std::min(done_, total_ - 1), total_); }

StepReporter::~StepReporter() {
    if (listener_ && done_ >= reportEvery) listener_->advanced(step_, total_, total_);
}

}  // namespace grid
