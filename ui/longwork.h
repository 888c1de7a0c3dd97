#pragma once
// Long work on the user-interface thread (a report query, a connect, an
// export) that never freezes the window. While a LongWork lives, every wait
// for the database runs the event loop, so windows repaint and timers run;
// the user's keys, clicks and closes are kept and handed back, in order, when
// it ends, so that they are handled at the next point that takes input, as
// before. Only stopping is taken at once: Escape, or a click on the stop
// control the window shows for the work.
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "pg/waiting.h"

class QAbstractButton;

namespace wt {

class LongWork : public QObject, public pg::Waiting {
    Q_OBJECT
  public:
    // Told a few times a second how far the work is: the rows so far and
    // the milliseconds since the work began.
    using Progress = std::function<void(std::size_t rows, qint64 milliseconds)>;

    // stopControl, when given, stops the work when clicked; it takes its
    // clicks while the rest of the input waits.
    explicit LongWork(Progress progress = {}, QAbstractButton* stopControl = nullptr);
    ~LongWork() override;
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    bool waitForSocket(int socket, bool forWriting, pg::Deadline deadline) override;
    void rowsReceived(std::size_t rows) override;
    bool stopRequested() const override { return stopRequested_; }

    void requestStop();
    // So many rows are done (received, or written by the client's own work
    // such as the export); lets the windows repaint when it is time to.
    void advancedTo(std::size_t rows);
    // Runs a step that reports nothing on the way (a library call of some
    // seconds) on a thread of its own, the windows painting meanwhile as
    // while the database works; raises what it raised. The step touches
    // nothing of the user interface, and a stop asked meanwhile takes effect
    // only after it: the caller looks at stopRequested().
    void runBeside(const std::function<void()>& step);

  signals:
    void stopAsked();

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    struct KeptEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    bool takesAtOnce(QObject* receiver, QEvent* event) const;
    void letEventsRunWhenDue();
    void report();

    pg::WaitingScope scope_;
    Progress progress_;
    QPointer<QAbstractButton> stopControl_;
    QElapsedTimer started_;
    QElapsedTimer sinceEvents_;
    QTimer ticker_;
    std::size_t rows_ = 0;
    bool stopRequested_ = false;
    int eventsRunning_ = 0;
    std::vector<KeptEvent> kept_;
};

// Runs work that may be stopped; a stop raises wt::Error with the window's
// own short message instead of the database's.
void rewordStop(const QString& stoppedMessage, const std::function<void()>& work);

}  // namespace wt
