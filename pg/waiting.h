#pragma once
// How the database layer waits for the server. By default it blocks; while
// long work runs, the window it runs for puts in a waiting of its own that
// keeps the window painting, shows how far the work is and takes a request
// to stop. The database layer knows no widgets: it only asks this interface.
#include <cstddef>

#include "db_error.h"
#include "hostaddress.h"

namespace pg {

class Waiting {
  public:
    virtual ~Waiting() = default;
    // Returns true once the socket can be read (or written); false when the
    // deadline came first or the user asked to stop in the meantime.
    virtual bool waitForSocket(int socket, bool forWriting, Deadline deadline) = 0;
    // A result streams in: this many rows so far. Called every few thousand
    // rows, whether or not the socket had to be waited for.
    virtual void rowsReceived(std::size_t rows) = 0;
    virtual bool stopRequested() const = 0;
};

// The waiting in force: the one a WaitingScope put in, else the blocking one.
Waiting& waiting();

// Puts a waiting in force for its lifetime; the one before comes back after.
class WaitingScope {
  public:
    explicit WaitingScope(Waiting& waiting);
    ~WaitingScope();
    WaitingScope(const WaitingScope&) = delete;
    WaitingScope& operator=(const WaitingScope&) = delete;

  private:
    Waiting* previous_;
};

// Raised when the user stopped the work: the server has been told to cancel
// it, or the connect has been given up. The window that ran it words it.
class Stopped : public DbError {
  public:
    Stopped() : DbError(QStringLiteral("Stopped by the user."), QStringLiteral("57014")) {}
};

}  // namespace pg
