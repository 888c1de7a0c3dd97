#include "reportsession.h"

#include "agingqueries.h"
#include "core/errors.h"
#include "pg/fetch.h"
#include "pg/waiting.h"

using namespace Qt::Literals::StringLiterals;

namespace aging {
namespace {

// Another client's save lands between a Search's save and its snapshot only
// in the milliseconds between them; so many in a row means the row is
// written without pause, and the user is told instead of waiting on.
constexpr int kAttempts = 5;

QVariant dateOrNull(const QDate& date) { return date.isValid() ? QVariant(date) : QVariant(); }

// The current row's parameters, read as the database holds them.
ReportParameters parametersOf(const pg::Query& row) {
    return {row.asDate(u"data_sf"_s), row.asDate(u"data_sf_f"_s), row.asText(u"moneda_raportare"_s),
            row.asFloat(u"curs_raportare"_s)};
}

}  // namespace

SearchSteps::SearchSteps(pg::Connection& connection, ReportParameters wanted, pg::QueryRun report,
                         wt::JobControl& control)
    : connection_(connection),
      wanted_(std::move(wanted)),
      report_(std::move(report)),
      control_(control) {}

// The row is read under its lock, so the save never meets a version that
// changed since it was read; the lock is let go with the commit. A client
// stopped in the middle of its save (its process stalled) would hold the
// row: the server ends such a session after a few seconds.
void SearchSteps::saveParameters() {
    control_.setStep(int(SearchStep::SavingParameters));
    pg::Transaction transaction(connection_);
    pg::execute(connection_, stallLimitText(), {});
    lockParameterRows();
    pg::Query row(u"dsdata_list"_s, connection_, dataListText(), dataListColumns(),
                  {true, u"data_list"_s, u"row of report parameters"_s});
    row.open();
    row.edit();  // an empty table gets a new row, which data_incep refuses
    row.setValue(u"data_sf"_s, dateOrNull(wanted_.issuedUntil));
    row.setValue(u"data_sf_f"_s, dateOrNull(wanted_.paidUntil));
    row.setValue(u"moneda_raportare"_s, wanted_.currency);
    row.setValue(u"curs_raportare"_s, wanted_.rate);
    row.post();
    saved_ = parametersOf(row);
    transaction.commit();
}

// Other clients hold the row for the milliseconds of their saves; only a
// change some program has not committed keeps it longer, and that wait is
// told as such.
void SearchSteps::lockParameterRows() {
    try {
        pg::Transaction atOnce(connection_);  // a refusal leaves the save's transaction usable
        pg::execute(connection_, lockDataListText(LockWait::No), {});
        atOnce.commit();
        return;
    } catch (const pg::DbError& error) {
        if (error.sqlState() != u"55P03"_s) throw;
    }
    control_.setStep(int(SearchStep::WaitingForParameterRow));
    pg::execute(connection_, lockDataListText(LockWait::Yes), {});
    control_.setStep(int(SearchStep::SavingParameters));
}

// The snapshot is taken by its first statement: the read of the parameter
// rows, which the report's view reads again in the same snapshot.
bool SearchSteps::snapshotHoldsTheSave() {
    control_.setStep(int(SearchStep::ReadingReport));
    snapshot_.emplace(connection_, pg::Isolation::RepeatableReadOnly);
    pg::Query rows(u"dsdata_list"_s, connection_, dataListText(), dataListColumns());
    rows.open();
    for (int row = 0; row < rows.rowCount(); ++row) {
        rows.setCurrentRow(row);
        if (parametersOf(rows) == saved_) return true;
    }
    return false;
}

pg::QueryRows SearchSteps::readReport() {
    pg::QueryRows rows = report_.fetchFrom(connection_);
    snapshot_->commit();
    snapshot_.reset();
    return rows;
}

pg::QueryRows SearchSteps::run(const std::function<void()>& afterFirstSave) {
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        saveParameters();
        if (attempt == 1) afterFirstSave();
        if (snapshotHoldsTheSave()) return readReport();
        snapshot_.reset();
    }
    throw wt::Error(
        u"Other users saved their own report parameters each time this Search was about to "
        u"read its report (%1 times in a row), so no report is shown. Please Search again."_s.arg(
            kAttempts));
}

// What a Search's job owns: the connection it borrows, and what it brings back.
struct ReportSession::Run {
    std::unique_ptr<pg::Connection> connection;
    ReportParameters wanted;
    pg::QueryRun report;
    pg::QueryRows rows;
    ReportParameters shown;
};

ReportSession::ReportSession(pg::Connection& connection, QObject* parent)
    : QObject(parent),
      dsview_rest_mon_com_ps_rl(u"dsview_rest_mon_com_ps_rl"_s, connection, reportText(),
                                reportColumns()),
      connection_(connection) {}

// A Search still running is stopped and waited for: its job ends within a
// second, and the process may end without it.
ReportSession::~ReportSession() = default;

void ReportSession::search(const ReportParameters& parameters) {
    if (isRunning()) throw wt::Error(u"A Search is running already."_s);
    pg::QueryRun report(dsview_rest_mon_com_ps_rl);
    auto run =
        std::make_shared<Run>(Run{connection_.lend(), parameters, std::move(report), {}, {}});
    closedMeanwhile_ = false;
    job_ = std::make_unique<wt::Job>(
        pg::waitingAsJob([this, run](wt::JobControl& control) {
            SearchSteps steps(*run->connection, run->wanted, run->report, control);
            run->rows = steps.run([this, &control] { control.atOwner([this] { dropReport(); }); });
            run->shown = steps.saved();
        }),
        [this, run](std::exception_ptr failure) { ended(run, failure); });
}

bool ReportSession::refresh() {
    if (!shown_) return false;
    search(*shown_);
    return true;
}

void ReportSession::stop() {
    if (job_) job_->requestStop();
}

SearchStep ReportSession::step() const {
    return job_ ? SearchStep(job_->control().step()) : SearchStep::SavingParameters;
}

std::size_t ReportSession::rowsReceived() const { return job_ ? job_->control().done() : 0; }

void ReportSession::close() {
    closedMeanwhile_ = true;
    stop();
    dropReport();
}

// No export names the parameters of rows gone.
void ReportSession::dropReport() {
    dsview_rest_mon_com_ps_rl.close();
    shown_.reset();
}

void ReportSession::ended(const std::shared_ptr<Run>& run, std::exception_ptr failure) {
    connection_.takeBack(std::move(run->connection));
    if (!failure && !closedMeanwhile_) {
        dsview_rest_mon_com_ps_rl.openWith(std::move(run->rows));
        shown_ = run->shown;
    }
    emit searchEnded(failure);
}

}  // namespace aging
