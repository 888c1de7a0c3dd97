#include "transaction.h"

#include <libpq-fe.h>

#include <atomic>

#include "db_error.h"
#include "fetch.h"
#include "waiting.h"

namespace pg {
namespace {

// Jobs on several threads make savepoints, each on its own connection.
QByteArray nextSavepointName() {
    static std::atomic<std::uint64_t> made = 0;
    return "wt_savepoint_" + QByteArray::number(++made);
}

QByteArray beginning(Isolation isolation) {
    return isolation == Isolation::RepeatableReadOnly
               ? "begin isolation level repeatable read read only"
               : "begin";
}

}  // namespace

Transaction::Transaction(Connection& connection, Isolation isolation) : connection_(connection) {
    PGconn* conn = connection_.liveHandle();
    link_ = connection_.linkNumber();
    if (PQtransactionStatus(conn) == PQTRANS_IDLE) {
        run(beginning(isolation));
    } else {
        savepoint_ = nextSavepointName();
        run("savepoint " + savepoint_);
    }
}

Transaction::~Transaction() {
    if (finished_ || !onItsLink()) return;
    // Left by a stop: the link goes, and the server undoes the work with it.
    // A rollback sent now would meet the stop too, and a server that did not
    // answer the cancel may not answer it either.
    if (waiting().stopRequested()) {
        connection_.disconnect();
        return;
    }
    try {
        if (savepoint_.isEmpty()) {
            run("rollback");
        } else {
            run("rollback to savepoint " + savepoint_);
            run("release savepoint " + savepoint_);
        }
    } catch (const DbError&) {
        // The link broke: the server has undone the work with it.
    }
}

void Transaction::run(const QByteArray& sql) { execute(connection_, sql, {}); }

bool Transaction::onItsLink() const {
    return connection_.isConnected() && connection_.linkNumber() == link_;
}

void Transaction::commit() {
    if (!onItsLink())
        throw DbError(
            QStringLiteral("The connection to the database was lost; the work was not "
                           "saved"));
    // A transaction that an error aborted answers "commit" with a rollback
    // and no error at all.
    if (PQtransactionStatus(connection_.liveHandle()) == PQTRANS_INERROR)
        throw DbError(QStringLiteral("An error undid the work; it was not saved"));
    // A commit that fails ends the transaction all the same.
    if (savepoint_.isEmpty()) finished_ = true;
    run(savepoint_.isEmpty() ? QByteArray("commit") : "release savepoint " + savepoint_);
    finished_ = true;
}

}  // namespace pg
