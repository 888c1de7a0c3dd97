#include "transaction.h"

#include <libpq-fe.h>

#include "db_error.h"
#include "fetch.h"

namespace pg {
namespace {

QByteArray nextSavepointName() {
    static std::uint64_t made = 0;
    return "wt_savepoint_" + QByteArray::number(++made);
}

}  // namespace

Transaction::Transaction(Connection& connection) : connection_(connection) {
    PGconn* conn = connection_.liveHandle();
    link_ = connection_.linkNumber();
    if (PQtransactionStatus(conn) == PQTRANS_IDLE) {
        run("begin");
    } else {
        savepoint_ = nextSavepointName();
        run("savepoint " + savepoint_);
    }
}

Transaction::~Transaction() {
    if (finished_ || !onItsLink()) return;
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

void Transaction::requireItsLink() const {
    if (!onItsLink())
        throw DbError(
            QStringLiteral("The connection to the database was lost; the work was not "
                           "saved"));
}

void Transaction::commit() {
    requireItsLink();
    // A transaction that an error aborted answers "commit" with a rollback
    // and no error at all.
    if (PQtransactionStatus(connection_.liveHandle()) == PQTRANS_INERROR)
        throw DbError(QStringLiteral("An error undid the work; it was not saved"));
    run(savepoint_.isEmpty() ? QByteArray("commit") : "release savepoint " + savepoint_);
    finished_ = true;
}

void Transaction::commitAfter(const std::function<void()>& last,
                              const std::function<void()>& redoBefore) {
    requireItsLink();
    const QByteArray beforeLast = nextSavepointName();
    run("savepoint " + beforeLast);
    try {
        last();
    } catch (...) {
        keepWorkBefore(beforeLast, redoBefore);
        throw;
    }
    commit();
}

// The error of the last part is the one to report.
void Transaction::keepWorkBefore(const QByteArray& savepoint,
                                 const std::function<void()>& redoBefore) noexcept {
    try {
        if (onItsLink()) {
            run("rollback to savepoint " + savepoint);
            commit();
            return;
        }
    } catch (const DbError&) {
        if (onItsLink()) return;  // refused by the server: nothing more to try
    }
    if (!redoBefore) return;
    try {
        redoBefore();
    } catch (const wt::Error&) {
    }
}

}  // namespace pg
