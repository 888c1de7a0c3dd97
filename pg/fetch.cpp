#include "fetch.h"

#include <libpq-fe.h>

#include <chrono>
#include <thread>

#include "db_error.h"
#include "waiting.h"

namespace pg {
namespace {

constexpr Oid kTextOid = 25;

QString trimmedUtf8(const char* text) { return QString::fromUtf8(text).trimmed(); }

// The server's primary message when it sent one, libpq's own text otherwise.
DbError errorOf(const PGresult* result, PGconn* conn) {
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QString message = primary ? trimmedUtf8(primary) : QString();
    if (message.isEmpty() && result) message = trimmedUtf8(PQresultErrorMessage(result));
    if (message.isEmpty()) message = trimmedUtf8(PQerrorMessage(conn));
    if (message.isEmpty()) message = QStringLiteral("the database did not answer");
    return DbError(message, state ? QString::fromLatin1(state) : QString());
}

bool isFailure(ExecStatusType status) {
    return status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE ||
           status == PGRES_NONFATAL_ERROR;
}

struct ParamArrays {
    std::vector<const char*> values;
    std::vector<Oid> types;
    ParamArrays(const ParamValues& params, bool asText) {
        for (const auto& param : params) values.push_back(param ? param->constData() : nullptr);
        if (asText) types.assign(params.size(), kTextOid);
    }
};

void send(PGconn* conn, const QByteArray& sql, const ParamValues& params, bool paramsAreText) {
    const ParamArrays arrays(params, paramsAreText);
    if (!PQsendQueryParams(conn, sql.constData(), int(params.size()),
                           arrays.types.empty() ? nullptr : arrays.types.data(),
                           arrays.values.data(), nullptr, nullptr, 0))
        throw errorOf(nullptr, conn);
}

// Keeps the first error of a statement while the rest of its results are
// read off the connection, so the connection stays usable.
class FirstError {
  public:
    template <typename F>
    void guard(F&& step) {
        if (error_) return;
        try {
            step();
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    void keep(DbError error) {
        if (!error_) error_ = std::make_exception_ptr(std::move(error));
    }
    void rethrow() const {
        if (error_) std::rethrow_exception(error_);
    }
    explicit operator bool() const { return bool(error_); }

  private:
    std::exception_ptr error_;
};

// How many rows stream in between two reports to the waiting in force: often
// enough for the count on a status line, rarely enough to cost nothing per row.
constexpr std::size_t kRowsPerReport = 1024;
// How long a cancelled statement's server may take to answer before the link
// is given up: a stop ends within a second, whatever the server does.
constexpr auto kCancelAnswerTime = std::chrono::milliseconds(500);

struct CancelDeleter {
    void operator()(PGcancel* cancel) const { PQfreeCancel(cancel); }
};
using CancelRequest = std::unique_ptr<PGcancel, CancelDeleter>;

// The cancel request opens a connection of its own to the server and waits
// for its answer, which a hung server never gives: it is sent from a thread
// of its own, which holds nothing but the request and ends by itself, as psql
// sends it from its signal handler.
void sendBeside(CancelRequest cancel) {
    std::thread([cancel = std::move(cancel)] {
        char error[256];
        PQcancel(cancel.get(), error, int(sizeof error));
    }).detach();
}

// Reads a statement's results through the waiting in force. Once the user
// asks to stop, the server is told to cancel the statement; a server that
// does not answer in time loses the link.
class ResultReader {
  public:
    // The request to cancel is taken before the statement is sent: the
    // connection itself is not touched from another thread.
    ResultReader(Connection& connection, PGconn* conn)
        : connection_(connection), conn_(conn), cancel_(PQgetCancel(conn)) {}

    // Sends what libpq still holds of the statement (the connection does not
    // block, so a statement may leave part of itself in libpq's buffer).
    void flush() {
        int left;
        while ((left = PQflush(conn_)) == 1) {
            waiting().waitForSocket(PQsocket(conn_), true, waitUntil());
            noteStopRequest();
            giveUpWhenDue();
        }
        if (left < 0) throw errorOf(nullptr, conn_);
    }

    // The next result, null after the last. Waits only when what has come
    // so far does not complete it, so rows that stream in fast never wait.
    PGresult* next() {
        while (PQisBusy(conn_)) {
            if (!PQconsumeInput(conn_)) break;  // PQgetResult reports the failure
            if (!PQisBusy(conn_)) break;
            waiting().waitForSocket(PQsocket(conn_), false, waitUntil());
            noteStopRequest();
            giveUpWhenDue();
        }
        return PQgetResult(conn_);
    }

    void countRow() {
        if (++rows_ % kRowsPerReport != 0) return;
        waiting().rowsReceived(rows_);
        noteStopRequest();
    }

    bool stopped() const { return stopped_; }

  private:
    Deadline waitUntil() const {
        return stopped_ ? giveUpAt_ : std::chrono::steady_clock::now() + std::chrono::hours(1);
    }

    void noteStopRequest() {
        if (stopped_ || !waiting().stopRequested()) return;
        stopped_ = true;
        giveUpAt_ = std::chrono::steady_clock::now() + kCancelAnswerTime;
        if (!cancel_) giveUp();
        sendBeside(std::move(cancel_));
    }

    void giveUpWhenDue() {
        if (stopped_ && std::chrono::steady_clock::now() >= giveUpAt_) giveUp();
    }

    [[noreturn]] void giveUp() {
        connection_.disconnect();
        throw Stopped();
    }

    Connection& connection_;
    PGconn* conn_;
    CancelRequest cancel_;
    std::size_t rows_ = 0;
    bool stopped_ = false;
    Deadline giveUpAt_{};
};

// Sends a statement and reads its results: each result that is no failure
// goes to take, the first failure is raised once all have been read (so the
// connection stays usable), after dropping a connection that broke.
template <typename Take>
void run(Connection& connection, const QByteArray& sql, const ParamValues& params,
         bool paramsAreText, bool singleRows, Take take) {
    PGconn* conn = connection.liveHandle();
    ResultReader reader(connection, conn);
    try {
        send(conn, sql, params, paramsAreText);
        if (singleRows) PQsetSingleRowMode(conn);
        reader.flush();
    } catch (const Stopped&) {
        throw;
    } catch (...) {
        connection.dropIfBroken();
        throw;
    }
    FirstError first;
    while (PGresult* raw = reader.next()) {
        Result result(raw);
        if (isFailure(PQresultStatus(raw))) {
            first.keep(errorOf(raw, conn));
            continue;
        }
        first.guard([&] { take(std::move(result)); });
        reader.countRow();
    }
    if (reader.stopped()) throw Stopped();
    if (first) connection.dropIfBroken();
    first.rethrow();
}

}  // namespace

void ResultDeleter::operator()(pg_result* result) const { PQclear(result); }

TableBuilder::TableBuilder(QString queryName, const FieldDefs& declared, QString hiddenColumn)
    : queryName_(std::move(queryName)), declared_(declared), hiddenName_(std::move(hiddenColumn)) {}

void TableBuilder::bind(const pg_result* result) {
    if (!hiddenName_.isEmpty()) {
        hiddenColumn_ = resultColumnNumber(result, hiddenName_);
        if (hiddenColumn_ >= 0) hidden_ = makeColumn(hiddenName_, FieldKind::String);
    }
    declared_.empty() ? bindAll(result) : bindDeclared(result);
    bound_ = true;
}

void TableBuilder::bindDeclared(const pg_result* result) {
    for (const FieldDef& def : declared_) {
        const int column = resultColumnNumber(result, def.name);
        if (column < 0 || column == hiddenColumn_)
            throw DbError(QStringLiteral("%1: Field '%2' not found").arg(queryName_, def.name));
        const FieldKind actual = kindOfType(PQftype(result, column));
        if (!sameGroup(def.kind, actual))
            throw DbError(
                QStringLiteral("%1: Type mismatch for field '%2', expecting: %3 actual: %4")
                    .arg(queryName_, def.name, kindName(def.kind), kindName(actual)));
        addSource(result, column, def.name);
    }
}

void TableBuilder::bindAll(const pg_result* result) {
    for (int column = 0; column < PQnfields(result); ++column)
        if (column != hiddenColumn_)
            addSource(result, column, QString::fromUtf8(PQfname(result, column)));
}

void TableBuilder::addSource(const pg_result* result, int resultColumn, const QString& name) {
    const Oid type = PQftype(result, resultColumn);
    table_.addColumn(
        makeColumn(name, kindOfType(type), decimalScaleOf(type, PQfmod(result, resultColumn))));
    sources_.push_back(
        {resultColumn, type, PQftable(result, resultColumn), PQftablecol(result, resultColumn)});
}

void TableBuilder::appendRow(const pg_result* result) {
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        Column& column = table_.mutableColumn(int(i));
        const int source = sources_[i].resultColumn;
        if (PQgetisnull(result, 0, source)) {
            column.appendNull();
            continue;
        }
        try {
            column.appendRaw(PQgetvalue(result, 0, source), PQgetlength(result, 0, source));
        } catch (const DbError& unreadable) {
            // Named by row and column, so that the value can be found.
            throw DbError(QStringLiteral("Cannot read row %1, column %2: %3")
                              .arg(QString::number(column.rowCount() + 1), column.name(),
                                   unreadable.message()));
        }
    }
    if (hidden_)
        hidden_->appendRaw(PQgetvalue(result, 0, hiddenColumn_),
                           PQgetlength(result, 0, hiddenColumn_));
}

Table TableBuilder::takeTable() {
    table_.squeeze();
    if (hidden_) hidden_->squeeze();
    return std::move(table_);
}

void fetchInto(Connection& connection, const QByteArray& sql, const ParamValues& params,
               bool paramsAreText, TableBuilder& builder) {
    run(connection, sql, params, paramsAreText, true, [&](Result result) {
        if (!builder.isBound()) builder.bind(result.get());
        if (PQresultStatus(result.get()) == PGRES_SINGLE_TUPLE) builder.appendRow(result.get());
    });
}

Result execute(Connection& connection, const QByteArray& sql, const ParamValues& params) {
    Result last;
    run(connection, sql, params, false, false, [&](Result result) { last = std::move(result); });
    if (!last) throw DbError(QStringLiteral("the database did not answer"));
    return last;
}

QByteArray resultText(const pg_result* result, int row, int column) {
    return QByteArray(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

bool resultIsNull(const pg_result* result, int row, int column) {
    return PQgetisnull(result, row, column);
}

int resultRowCount(const pg_result* result) { return PQntuples(result); }

// Exact name first; otherwise the first name that differs only in case.
int resultColumnNumber(const pg_result* result, const QString& name) {
    const QByteArray wanted = name.toUtf8();
    int caseless = -1;
    for (int column = 0; column < PQnfields(result); ++column) {
        const char* candidate = PQfname(result, column);
        if (wanted == candidate) return column;
        if (caseless < 0 && name.compare(QString::fromUtf8(candidate), Qt::CaseInsensitive) == 0)
            caseless = column;
    }
    return caseless;
}

}  // namespace pg
