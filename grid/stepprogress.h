#pragma once
// Long steps of the grid model say how far they are: the first ordering of a
// column of a million distinct texts by collation takes a second or more. A
// window puts in a listener that keeps it painting and shows how far the
// step is; by default nobody listens. The model tells it only of a step it
// takes before it changes anything (a new sort or grouping), so whatever a
// repaint reads meanwhile is the listing as it was.
#include <QString>
#include <cstddef>

namespace grid {

class StepProgress {
  public:
    virtual ~StepProgress() = default;
    // So much of a step is done, of total; called every few thousand units,
    // and once more with done == total when it ends.
    virtual void advanced(const QString& step, std::size_t done, std::size_t total) = 0;
};

// The listener in force, nullptr when none.
StepProgress* stepProgress();

// Puts a listener in force for its lifetime; the one before comes back after.
class StepProgressScope {
  public:
    explicit StepProgressScope(StepProgress& progress);
    ~StepProgressScope();
    StepProgressScope(const StepProgressScope&) = delete;
    StepProgressScope& operator=(const StepProgressScope&) = delete;

  private:
    StepProgress* previous_;
};

// Reports a step's units to a listener (none: nullptr) every so many.
class StepReporter {
  public:
    StepReporter(StepProgress* listener, QString step, std::size_t total);
    ~StepReporter();  // the end
    StepReporter(const StepReporter&) = delete;
    StepReporter& operator=(const StepReporter&) = delete;
    void advance() {
        if (++done_ % reportEvery == 0 && listener_) report();
    }

  private:
    static constexpr std::size_t reportEvery = 16384;
    void report();

    StepProgress* listener_;
    QString step_;
    std::size_t total_;
    std::size_t done_ = 0;
};

}  // namespace grid
