#include "longwork.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <algorithm>
#include <exception>
#include <thread>

namespace wt {
namespace {

// A few times a second: the count moves visibly, and the events cost nothing
// beside the rows.
constexpr int kReportMilliseconds = 200;
constexpr int kEventMilliseconds = 50;

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::InputMethod:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

bool isEscape(QEvent* event) {
    return (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

int millisecondsUntil(pg::Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return int(std::clamp<long long>(left.count(), 0, 60 * 60 * 1000));
}

// Counts the event loops the work runs, nested or not.
class EventsRunning {
  public:
    explicit EventsRunning(int& depth) : depth_(depth) { ++depth_; }
    ~EventsRunning() { --depth_; }
    EventsRunning(const EventsRunning&) = delete;
    EventsRunning& operator=(const EventsRunning&) = delete;

  private:
    int& depth_;
};

}  // namespace

LongWork::LongWork(Progress progress, QAbstractButton* stopControl)
    : scope_(*this), progress_(std::move(progress)), stopControl_(stopControl) {
    started_.start();
    qApp->installEventFilter(this);
    if (stopControl_)
        connect(stopControl_, &QAbstractButton::clicked, this, [this] { requestStop(); });
    connect(&ticker_, &QTimer::timeout, this, [this] { report(); });
    ticker_.start(kReportMilliseconds);
    report();
}

// The kept input goes back to its receivers in its order, for the next point
// that lets events run.
LongWork::~LongWork() {
    qApp->removeEventFilter(this);
    for (KeptEvent& kept : kept_)
        if (kept.receiver) QCoreApplication::postEvent(kept.receiver, kept.event.release());
}

bool LongWork::waitForSocket(int socket, bool forWriting, pg::Deadline deadline) {
    QEventLoop loop;
    QSocketNotifier notifier(socket, forWriting ? QSocketNotifier::Write : QSocketNotifier::Read);
    bool ready = false;
    connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        ready = true;
        loop.quit();
    });
    connect(this, &LongWork::stopAsked, &loop, &QEventLoop::quit);
    QTimer::singleShot(millisecondsUntil(deadline), &loop, &QEventLoop::quit);
    {
        const EventsRunning running(eventsRunning_);
        loop.exec();
    }
    sinceEvents_.restart();
    return ready;
}

void LongWork::rowsReceived(std::size_t rows) { advancedTo(rows); }

void LongWork::advancedTo(std::size_t rows) {
    rows_ = rows;
    letEventsRunWhenDue();
}

void LongWork::runBeside(const std::function<void()>& step) {
    QEventLoop loop;
    std::exception_ptr failure;
    {
        const std::jthread beside([&] {
            try {
                step();
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        const EventsRunning running(eventsRunning_);
        loop.exec();
    }
    sinceEvents_.restart();
    if (failure) std::rethrow_exception(failure);
}

void LongWork::requestStop() {
    if (stopRequested_) return;
    stopRequested_ = true;
    emit stopAsked();
}

void LongWork::letEventsRunWhenDue() {
    // The first time at once, so that the status line shows even for work
    // that ends soon.
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventMilliseconds) return;
    const EventsRunning running(eventsRunning_);
    QCoreApplication::processEvents();
    sinceEvents_.restart();
}

void LongWork::report() {
    if (progress_) progress_(rows_, started_.elapsed());
}

bool LongWork::takesAtOnce(QObject* receiver, QEvent* event) const {
    if (!stopControl_ || !stopControl_->isVisible()) return false;
    if (receiver == stopControl_) return true;
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    return mouse && QApplication::widgetAt(mouse->globalPosition().toPoint()) == stopControl_;
}

// Only input that comes while the work lets events run: what the work's own
// code does (a dialog that closes itself) goes through as always, and what
// this filter hands back is no longer spontaneous and passes too.
bool LongWork::eventFilter(QObject* receiver, QEvent* event) {
    if (eventsRunning_ == 0 || !event->spontaneous() || !isUserInput(event->type())) return false;
    if (isEscape(event)) {
        if (event->type() == QEvent::KeyPress) requestStop();
        return true;
    }
    if (takesAtOnce(receiver, event)) return false;
    kept_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

void rewordStop(const QString& stoppedMessage, const std::function<void()>& work) {
    try {
        work();
    } catch (const pg::Stopped&) {
        throw Error(stoppedMessage);
    }
}

}  // namespace wt
