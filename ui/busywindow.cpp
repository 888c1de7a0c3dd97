/*
 * Puts one window into a busy state and back. begin disables the enabled inputs, swaps their own
 * cursors for the window's busy cursor, arms Escape and starts a timer that refreshes the status
 * line. end undoes these steps and gives focus back. Widgets are held by QPointer, so any deleted
 * during a run are skipped on restore. endOfWork turns a user's stop into an information box and
 * SilentStop.
 */
#include "busywindow.h"

#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>

#include "core/dialogs.h"
#include "core/dispatch.h"
#include "core/errors.h"
#include "pg/waiting.h"

namespace wt {
namespace {

// A few times a second: the count moves visibly and costs nothing.
constexpr int kStatusMilliseconds = 200;

qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

// Each widget of the tree that wears a cursor of its own (a text field's
// I-beam); a disabled one would show no cursor at all, not the window's.
std::vector<QWidget*> widgetsWithOwnCursor(QWidget* root) {
    std::vector<QWidget*> found;
    if (root->testAttribute(Qt::WA_SetCursor)) found.push_back(root);
    // findChildren searches recursively, so every descendant is checked.
    for (QWidget* child : root->findChildren<QWidget*>())
        if (child->testAttribute(Qt::WA_SetCursor)) found.push_back(child);
    return found;
}

}  // namespace

BusyWindow::BusyWindow(Parts parts)
    : parts_(std::move(parts)),
      escape_(new QShortcut(QKeySequence(Qt::Key_Escape), parts_.window)) {
    // Escape counts only while this window is active, leaving other windows' Escape alone.
    escape_->setContext(Qt::WindowShortcut);
    // Off until begin, so Escape does nothing while idle.
    escape_->setEnabled(false);
    on(escape_, &QShortcut::activated, this, [this] { requestStop(); });
    if (parts_.stop) on(parts_.stop, &QPushButton::clicked, this, [this](bool) { requestStop(); });
    connect(&ticker_, &QTimer::timeout, this, &BusyWindow::showStatus);
    showStatusParts(false);
}

void BusyWindow::begin(StatusOf status, std::function<void()> stop) {
    status_ = std::move(status);
    stop_ = std::move(stop);
    busy_ = true;
    startedAt_ = now();
    // Taken before disabling, since disabling the focused widget moves the focus away.
    focusBefore_ = parts_.window->focusWidget();
    disableInputs();
    wearBusyCursor();
    escape_->setEnabled(true);
    ticker_.start(kStatusMilliseconds);
    // With a positive statusAfterMilliseconds this shows nothing yet, as elapsed is about zero.
    showStatus();
}

void BusyWindow::end() {
    // A second end, or one without begin, changes nothing.
    if (!busy_) return;
    busy_ = false;
    ticker_.stop();
    escape_->setEnabled(false);
    showStatusParts(false);
    takeOffBusyCursor();
    enableInputs();
    if (focusBefore_ && focusBefore_->isEnabled() && focusBefore_->isVisible())
        focusBefore_->setFocus();
    status_ = {};
    stop_ = {};
}

void BusyWindow::requestStop() {
    if (!busy_ || !stop_) return;
    // Moved out and cleared before the call, so the callback runs at most once even if it calls
    // requestStop or end itself.
    const std::function<void()> stop = std::move(stop_);
    stop_ = {};
    stop();
}

void BusyWindow::showStatus() {
    if (!busy_) return;
    const qint64 elapsed = now() - startedAt_;
    // With 1000 here, ticks at 200, 400 and so on return early until the first one at or past 1000
    // ms.
    if (elapsed < parts_.statusAfterMilliseconds) return;
    const Status status = status_(elapsed);
    if (parts_.status) parts_.status->setText(status.text);
    if (parts_.bar) {
        // total -1 gives range 0..0, a busy bar; total 0 gives 0..1 and hides the bar; total 500
        // gives 0..500 with done as its value.
        parts_.bar->setRange(0, status.total < 0 ? 0 : int(std::max<qint64>(status.total, 1)));
        if (status.total > 0) parts_.bar->setValue(int(status.done));
        parts_.bar->setVisible(status.total != 0);
    }
    // Checked before show, so Stop takes the focus only on the first display, not on every tick.
    const bool firstShown = parts_.status && !parts_.status->isVisible();
    if (parts_.status) parts_.status->show();
    if (parts_.stop) parts_.stop->show();
    // The focus waits on Stop, so that keys typed meanwhile change nothing.
    if (firstShown && parts_.stop) parts_.stop->setFocus();
}

void BusyWindow::showStatusParts(bool shown) {
    for (QWidget* part : std::initializer_list<QWidget*>{parts_.status, parts_.stop, parts_.bar})
        if (part) part->setVisible(shown);
    if (!shown && parts_.status) parts_.status->clear();
}

void BusyWindow::disableInputs() {
    disabled_.clear();
    for (QWidget* input : parts_.inputs) {
        // Inputs already disabled are not recorded, so enableInputs leaves them disabled.
        if (!input->isEnabled()) continue;
        input->setEnabled(false);
        disabled_.emplace_back(input);
    }
}

void BusyWindow::enableInputs() {
    for (const QPointer<QWidget>& input : disabled_)
        if (input) input->setEnabled(true);
    disabled_.clear();
}

// The window's own cursor, not the application's: other windows keep theirs.
void BusyWindow::wearBusyCursor() {
    cursors_.clear();
    std::vector<QWidget*> wearing{parts_.window};
    for (QWidget* input : parts_.inputs)
        for (QWidget* widget : widgetsWithOwnCursor(input)) wearing.push_back(widget);
    for (QWidget* widget : wearing) {
        // Only explicitly set cursors are kept; after unsetCursor the widgets inherit the window's
        // busy cursor.
        if (widget->testAttribute(Qt::WA_SetCursor)) cursors_.push_back({widget, widget->cursor()});
        widget->unsetCursor();
    }
    parts_.window->setCursor(Qt::BusyCursor);
}

void BusyWindow::takeOffBusyCursor() {
    // Unset first, then the kept cursors, the window's own among them, are put back.
    parts_.window->unsetCursor();
    for (const KeptCursor& kept : cursors_)
        if (kept.widget) kept.widget->setCursor(kept.cursor);
    cursors_.clear();
}

void endOfWork(std::exception_ptr failure, const QString& stoppedMessage) {
    if (!failure) return;
    // A null failure returned above; exceptions other than pg::Stopped propagate unchanged to the
    // caller.
    try {
        std::rethrow_exception(failure);
    } catch (const pg::Stopped&) {
        dialogs().information(stoppedMessage);
        throw SilentStop();
    }
}

}  // namespace wt
