#pragma once
// A transaction on one link of a connection, undone unless committed. Begun
// inside another one it is a savepoint of that one, so each level commits or
// undoes its own work only (a statement that may fail without spoiling the
// work around it).
#include <QByteArray>
#include <cstdint>

#include "connection.h"

namespace pg {

enum class Isolation {
    ReadCommitted,  // the server's default
    // One snapshot for every statement, and no writes: what one statement
    // read is exactly what the next one sees.
    RepeatableReadOnly,
};

class Transaction {
  public:
    // The isolation applies to an outermost transaction only.
    explicit Transaction(Connection& connection, Isolation isolation = Isolation::ReadCommitted);
    // Undoes what was not committed; a lost link has undone it already.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Raises DbError when the link it began on was lost or an error left the
    // transaction unable to commit: its work is then undone, never reported
    // saved.
    void commit();

  private:
    void run(const QByteArray& sql);
    bool onItsLink() const;

    Connection& connection_;
    std::uint64_t link_ = 0;
    QByteArray savepoint_;  // empty for an outermost transaction
    bool finished_ = false;
};

}  // namespace pg
