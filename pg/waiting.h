#pragma once
// How the database layer waits for the server. Each thread has its waiting:
// by default it blocks until the socket is ready; a job's thread puts in a
// JobWaiting, which waits in short slices and looks at the user's request
// to stop between them. The database layer knows no widgets: it only asks
// this interface.
#include <cstddef>
#include <functional>

#include "core/job.h"
#include "db_error.h"
#include "deadline.h"

namespace pg {

class Waiting {
  public:
    virtual ~Waiting() = default;
    // Returns true once the socket can be read (or written). Returns false
    // when the deadline came first, or sooner: the caller looks at the clock
    // and at stopRequested() and waits again.
    virtual bool waitForSocket(int socket, bool forWriting, Deadline deadline) = 0;
    // A result streams in: this many rows so far. Called every thousand
    // rows or so, whether or not the socket had to be waited for.
    virtual void rowsReceived(std::size_t rows) = 0;
    virtual bool stopRequested() const = 0;
};

// The waiting in force on this thread: the one a WaitingScope put in, else
// the blocking one.
Waiting& waiting();

// Puts a waiting in force on this thread for its lifetime; the one before
// comes back after.
class WaitingScope {
  public:
    explicit WaitingScope(Waiting& waiting);
    ~WaitingScope();
    WaitingScope(const WaitingScope&) = delete;
    WaitingScope& operator=(const WaitingScope&) = delete;

  private:
    Waiting* previous_;
};

// The waiting of a job's thread: no wait lasts longer than a slice, so a
// stop the user asks for is seen within one; the rows received go where
// the job's window reads them.
class JobWaiting : public Waiting {
  public:
    explicit JobWaiting(wt::JobControl& control) : control_(control) {}
    bool waitForSocket(int socket, bool forWriting, Deadline deadline) override;
    void rowsReceived(std::size_t rows) override { control_.setDone(rows); }
    bool stopRequested() const override { return control_.stopRequested(); }

  private:
    wt::JobControl& control_;
};

// The work of a job that talks to the server: its waits are the job's.
wt::Job::Work waitingAsJob(std::function<void(wt::JobControl&)> work);

// Raised when the user stopped the work: the server has been told to cancel
// it, or the connect has been given up. The window that ran it words it.
class Stopped : public DbError {
  public:
    Stopped() : DbError(QStringLiteral("Stopped by the user."), QStringLiteral("57014")) {}
};

}  // namespace pg
