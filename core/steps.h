#pragma once
// Long work of the window's own thread (the rows of an exported workbook,
// which read the grid's model) done in small steps from the event loop: a
// step runs whenever the loop is otherwise free and lasts a few
// milliseconds, so the windows answer throughout and no loop is nested.
#include <QObject>
#include <QTimer>
#include <exception>
#include <functional>

namespace wt {

class Steps : public QObject {
  public:
    // Does a few milliseconds of the work; true once all of it is done.
    using Step = std::function<bool()>;
    // Runs through the dispatcher once the steps are done (failure null) or
    // one raised; never after the steps were destroyed.
    using End = std::function<void(std::exception_ptr failure)>;

    // The first step runs from the event loop, not from here.
    Steps(Step step, End end);

  private:
    void next();
    void finish(std::exception_ptr failure);

    Step step_;
    End end_;
    QTimer timer_;
};

}  // namespace wt
