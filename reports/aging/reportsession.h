#pragma once
// The aging report without its window: the report query, and the parameters
// its rows were made with. Every client of a company shares the one row of
// data_list, which the report's view reads its dates from; no client waits
// for another's report, and each knows which parameters its own rows used.
// A Search saves its parameters and commits at once, then reads the
// parameter row and the report in one snapshot (REPEATABLE READ, read
// only): what the snapshot's parameter row holds is exactly what the
// report's rows were made with. When another client's save landed between
// the two, the Search saves again and reads again. Nothing is held across a
// report: only another program that keeps a change of the row uncommitted
// makes a save wait, and the Search says so and can be stopped meanwhile.
#include <QDate>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/job.h"
#include "pg/query.h"
#include "pg/transaction.h"

namespace aging {

// The four parameters a Search writes into the parameter row.
struct ReportParameters {
    QDate issuedUntil;  // data_sf; none when invalid
    QDate paidUntil;    // data_sf_f
    QString currency;   // moneda_raportare, at most three characters
    double rate = 0;    // curs_raportare
    bool operator==(const ReportParameters&) const = default;
};

// The steps a Search goes through, as its status line names them.
enum class SearchStep { SavingParameters, WaitingForParameterRow, ReadingReport };

// One Search on a connection of its own, step by step, as its job runs it on
// its thread. Tests run the steps of several Searches interleaved.
class SearchSteps {
  public:
    SearchSteps(pg::Connection& connection, ReportParameters wanted, pg::QueryRun report,
                wt::JobControl& control);

    // Saves the parameters into the parameter row (the first the table
    // returns) and commits. Waits only while another session holds the row
    // with a change it has not committed, and says so through the control.
    // An empty table is refused: "Field 'data_incep' must have a value".
    void saveParameters();
    // Begins the report's snapshot with a read of the parameter rows; true
    // when one holds the parameters as saved.
    bool snapshotHoldsTheSave();
    // Reads the report in that snapshot and ends it.
    pg::QueryRows readReport();
    // The parameters as the database held them after the save.
    const ReportParameters& saved() const { return saved_; }

    // The whole Search: saves and reads until a snapshot holds its
    // parameters, a few times at most, then says so. afterFirstSave runs
    // once the parameters are first saved.
    pg::QueryRows run(const std::function<void()>& afterFirstSave);

  private:
    void lockParameterRows();

    pg::Connection& connection_;
    ReportParameters wanted_;
    pg::QueryRun report_;
    wt::JobControl& control_;
    ReportParameters saved_;
    std::optional<pg::Transaction> snapshot_;
};

class ReportSession : public QObject {
    Q_OBJECT
  public:
    explicit ReportSession(pg::Connection& connection, QObject* parent = nullptr);
    ~ReportSession() override;

    // The report's rows; closed while no report is shown.
    pg::Query dsview_rest_mon_com_ps_rl;

    // What the rows shown were made with, as the database held it when the
    // report read them; none while no report is shown.
    const std::optional<ReportParameters>& shownParameters() const { return shown_; }

    // Starts a Search on a job of its own, which borrows the connection for
    // its run; it ends with searchEnded. The rows shown go once the
    // parameters are saved; a report that fails leaves the parameters saved.
    void search(const ReportParameters& parameters);
    // The Search of the rows shown, with their parameters; false, doing
    // nothing, while none are shown.
    bool refresh();
    // Asks a running Search to stop: it ends within a second.
    void stop();
    bool isRunning() const { return job_ && job_->isRunning(); }
    SearchStep step() const;
    std::size_t rowsReceived() const;
    // The report is no longer shown (its window closed): its rows go, and a
    // running Search is stopped and shows none.
    void close();

  signals:
    // failure is null when the report is shown; pg::Stopped after a stop.
    void searchEnded(std::exception_ptr failure);

  private:
    struct Run;
    void dropReport();
    void ended(const std::shared_ptr<Run>& run, std::exception_ptr failure);

    pg::Connection& connection_;
    std::optional<ReportParameters> shown_;
    std::unique_ptr<wt::Job> job_;
    bool closedMeanwhile_ = false;
};

}  // namespace aging
