#pragma once
// The receivables/payables aging report: the parameter group, the Search that
// stores the parameters and reruns the report query (through the report
// session, aging::ReportSession), the result grid and its export. Long work
// runs beside the window, which shows itself busy meanwhile (wt::BusyWindow).
#include <QDate>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

#include "core/job.h"
#include "core/steps.h"
#include "data/tablesource.h"
#include "grid/gridmodel.h"
#include "grid/stepprogress.h"
#include "pg/query.h"
#include "reportsession.h"
#include "ui/busywindow.h"
#include "xlsx/export.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace grid {
class DataGrid;
}  // namespace grid

namespace aging {
class BucketsChart;
class ButtonEdit;
class DateEdit;
class PdfSaving;
struct PrintSource;
}  // namespace aging

class TfAccountsPayableReceivableAging : public QWidget {
    Q_OBJECT
  public:
    explicit TfAccountsPayableReceivableAging(QWidget* parent = nullptr);
    ~TfAccountsPayableReceivableAging() override;

    QLabel* LabelNumeForma;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    aging::DateEdit* cxDateEdit1;
    QLabel* Label2;
    aging::DateEdit* cxDateEdit2;
    QLabel* Label3;
    aging::ButtonEdit* cxButtonEditCurrency;
    QLabel* Label4;
    QLineEdit* EditExchange;
    QPushButton* Button2;
    QPushButton* Button1;
    // The status line of long work (a Search, an export): what it does, how
    // far it is, and the button that stops it. Hidden otherwise.
    QLabel* LabelWorkStatus;
    QProgressBar* ProgressBarExport;
    QPushButton* ButtonStop;
    // Beside Export: the grid as shown in the print preview (also Ctrl+P),
    // and saved as PDF.
    QPushButton* ButtonPrint;
    QPushButton* ButtonPdf;
    // The chart of the overdue buckets above the grid, and its toggle.
    QCheckBox* CheckBoxChart;
    aging::BucketsChart* ChartBuckets;

    // The report: its query, and the parameters its rows were made with.
    aging::ReportSession reportSession;
    pg::Query& dsview_rest_mon_com_ps_rl;
    TableSource dsouview_rest_mon_com_ps_rl;
    // The result grid's view: its columns, filter, sort, groups and sums.
    grid::GridModel cxGrid1DBTableView1;
    // The grid paints the view: declared after it, it goes first.
    std::unique_ptr<grid::DataGrid> cxGrid1;

    // Handlers; the window's events run them through the dispatcher.
    void FormShow();
    void FormClose();
    void Button2Click();
    void Button1Click();
    void cxButtonEditCurrencyPropertiesButtonClick();
    void ButtonPrintClick();
    void ButtonPdfClick();
    void CheckBoxChartClick();

    // Where the defaults take today's date from; tests put their own clock.
    void setClock(std::function<QDate()> today);
    // While a Search, a Refresh or an export runs.
    bool isBusy() const { return busy_->isBusy(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void createParameterGroup();
    int placeParameters(int clientWidth);
    void placeControls();
    void setMinimumToReachableControls();
    void createResultGrid();
    void createWorkStatus();
    void createPrintButtons();
    void placePrintButtons();
    void createChart();
    int placeChart(int top);
    void placeWorkStatus();
    void requireDates();
    void requireReportingCurrency() const;
    void requirePositiveRate(const QString& rate) const;
    void requireRateTheReportHolds(const QString& rate) const;
    aging::ReportParameters typedParameters(const QString& rate) const;
    void startSearch(const QString& work, const std::function<void()>& search);
    void beginWork(const QString& work, wt::BusyWindow::StatusOf status,
                   std::function<void()> stop);
    void searchEnded(std::exception_ptr failure);
    QString rowsFound() const;
    wt::BusyWindow::Status searchStatus(qint64 milliseconds) const;
    void refreshReport();
    void startExport(const QString& path);
    void rowsWritten(std::exception_ptr failure);
    void packed(std::exception_ptr failure);
    void stopExport();
    void finishExport();
    wt::BusyWindow::Status exportStatus() const;
    void startPdf(const QString& path);
    void pdfWritten(std::exception_ptr failure);
    void stopPdf();
    wt::BusyWindow::Status pdfStatus() const;
    // The parameters the grid's rows were made with; empty while none are shown.
    QString parametersText() const;
    aging::PrintSource printSource() const;

    std::function<QDate()> today_;
    std::unique_ptr<wt::BusyWindow> busy_;
    // The window was closed while its work ran: the work's end tells nothing.
    bool closedWhileBusy_ = false;
    QString searchWork_;  // "Search" or "Refresh", as its end is told
    std::unique_ptr<xlsx::GridExport> export_;
    std::unique_ptr<wt::Steps> exportRows_;
    std::unique_ptr<wt::Job> exportPacking_;
    std::unique_ptr<aging::PdfSaving> pdf_;
    std::unique_ptr<wt::Steps> pdfPages_;
    // A grid step that takes long (the first ordering of a million texts)
    // keeps the window painting and shows on the status line.
    std::unique_ptr<grid::StepProgress> gridStepShown_;
    std::unique_ptr<grid::StepProgressScope> gridStepScope_;
};

extern TfAccountsPayableReceivableAging* fAccountsPayableReceivableAging;
