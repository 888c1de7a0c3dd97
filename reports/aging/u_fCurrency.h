#pragma once
// The currency picker: the company's currency list, editable in place, from
// which the aging window takes its reporting currency.
#include <QDialog>
#include <exception>
#include <memory>
#include <optional>

#include "core/job.h"
#include "data/tablesource.h"
#include "grid/gridmodel.h"
#include "pg/query.h"

class QLabel;
class QPushButton;

namespace grid {
class DataGrid;
}  // namespace grid

namespace wt {
class BusyWindow;
}  // namespace wt

class TfCurrency : public QDialog {
    Q_OBJECT
  public:
    explicit TfCurrency(QWidget* parent = nullptr);
    ~TfCurrency() override;

    QLabel* LabelNumeForma;
    QPushButton* Button1;

    pg::Query dsMoneda;
    TableSource dsouMoneda;
    // The grid's view; its focused row is the query's current row.
    grid::GridModel cxGrid1DBTableView1;
    // The grid paints the view: declared after it, it goes first.
    std::unique_ptr<grid::DataGrid> cxGrid1;

    // Runs each time the picker becomes visible: re-reads or opens the list,
    // on a job of its own; the picker is busy meanwhile.
    void FormShow();
    // The currency the list opens on once read: the one the caller's field
    // holds (matched in any case when no code matches exactly).
    void showCode(const QString& code);
    // The code of the current row; empty when the list has no row, the
    // filter row hides them all or a group row has the focus; none when the
    // list could not be read.
    std::optional<QString> chosenCode() const;
    bool isBusy() const;

    // Closing by OK saves a pending change first; the close box and Escape
    // ask whether to save it, drop it or stay. Both drop an untouched new
    // row. While the list is read, closing stops the read and closes at its
    // end; Escape then stops the read alone, as it stops a window's work.
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct ListRead;
    void readList();
    void listRead(const std::shared_ptr<ListRead>& read, std::exception_ptr failure);
    void createGrid();
    void followFocusedRow();
    void focusCurrentRow();
    void focusShownCode();
    void settlePendingRow(bool confirmed);
    QString pendingChangeQuestion() const;

    QString codeBeforeEdit_;
    QString codeToShow_;
    std::unique_ptr<wt::BusyWindow> busy_;
    std::unique_ptr<wt::Job> reading_;
    std::optional<int> closeAsked_;  // the result the picker closes with once the read ends
};

extern TfCurrency* fCurrency;
