#pragma once
// One window's long work, shown as such. While it runs the window's inputs
// are disabled (Qt then refuses their clicks, drops and accessibility actions
// itself), the status line says what runs and how far, the Stop button and
// Escape stop it, and the window wears a busy cursor of its own; other
// windows are untouched and nothing typed or clicked meanwhile is kept for
// later. The work runs elsewhere (a wt::Job on a thread of its own, or
// wt::Steps from the event loop); its owner begins the busy state with it
// and ends it when the work's end comes.
#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QShortcut;
class QWidget;

namespace wt {

class BusyWindow : public QObject {
    Q_OBJECT
  public:
    // What the status line says some milliseconds into the work: its text,
    // and a bar of done out of total (none when total is 0, a busy bar when
    // it is below 0).
    struct Status {
        QString text;
        qint64 done = 0;
        qint64 total = 0;
    };
    using StatusOf = std::function<Status(qint64 milliseconds)>;

    struct Parts {
        QWidget* window = nullptr;
        std::vector<QWidget*> inputs;  // disabled, each with its children
        QLabel* status = nullptr;      // the status line, hidden outside a run
        QPushButton* stop = nullptr;   // shows with the status line
        QProgressBar* bar = nullptr;   // optional
        // Work that ends sooner shows no status line, only the busy window.
        int statusAfterMilliseconds = 0;
    };
    explicit BusyWindow(Parts parts);

    // stop runs once per run: on the Stop button, Escape or requestStop().
    void begin(StatusOf status, std::function<void()> stop);
    void end();
    bool isBusy() const { return busy_; }
    void requestStop();
    // Says so a few times a second while the work runs, and once more now.
    void showStatus();

  private:
    struct KeptCursor {
        QPointer<QWidget> widget;
        QCursor cursor;
    };
    void disableInputs();
    void enableInputs();
    void wearBusyCursor();
    void takeOffBusyCursor();
    void showStatusParts(bool shown);

    Parts parts_;
    QShortcut* escape_;
    QTimer ticker_;
    qint64 startedAt_ = 0;
    bool busy_ = false;
    StatusOf status_;
    std::function<void()> stop_;
    QPointer<QWidget> focusBefore_;
    std::vector<QPointer<QWidget>> disabled_;
    std::vector<KeptCursor> cursors_;
};

// The end of work as its window tells it: what the work raised goes on to
// the central error display, but a stop the user asked for is told in the
// information box, in the window's words ("The Search was stopped.").
void endOfWork(std::exception_ptr failure, const QString& stoppedMessage);

}  // namespace wt
