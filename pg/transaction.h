#pragma once
// A transaction on one link of a connection, undone unless committed. Begun
// inside another one (a handler that ran at an event point of a longer
// action) it is a savepoint of that one, so each level commits or undoes its
// own work only.
#include <QByteArray>
#include <cstdint>
#include <functional>

#include "connection.h"

namespace pg {

class Transaction {
  public:
    explicit Transaction(Connection& connection);
    // Undoes what was not committed; a lost link has undone it already.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Raises DbError when the link it began on was lost or an error left the
    // transaction unable to commit: its work is then undone, never reported
    // saved.
    void commit();
    // Runs the last part of the work and commits. When that part fails, only
    // it is undone, what came before is committed, and the error goes on.
    // When the link broke and took what came before with it, redoBefore does
    // that work again on a new link (a failure of its own is not reported
    // over the first).
    void commitAfter(const std::function<void()>& last,
                     const std::function<void()>& redoBefore = {});

  private:
    void run(const QByteArray& sql);
    bool onItsLink() const;
    void requireItsLink() const;
    void keepWorkBefore(const QByteArray& savepoint,
                        const std::function<void()>& redoBefore) noexcept;

    Connection& connection_;
    std::uint64_t link_ = 0;
    QByteArray savepoint_;  // empty for an outermost transaction
    bool finished_ = false;
};

}  // namespace pg
