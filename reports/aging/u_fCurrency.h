#pragma once
// The currency picker: the company's currency list, editable in place, from
// which the aging window takes its reporting currency.
#include <QDialog>
#include <memory>

#include "data/tablesource.h"
#include "grid/gridmodel.h"
#include "pg/query.h"

class QLabel;
class QPushButton;

namespace grid {
class DataGrid;
}  // namespace grid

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

    // Runs each time the picker becomes visible: re-reads or opens the list.
    void FormShow();
    // The code of the current row, opening the list first if needed; empty
    // when the list has no row, the filter row hides them all or a group row
    // has the focus.
    QString chosenCode();

    // Closing by OK saves a pending change first; the close box asks
    // whether to save it, drop it or stay. Both drop an untouched new row.
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void createGrid();
    void followFocusedRow();
    void focusCurrentRow();
    void settlePendingRow(bool confirmed);
    QString pendingChangeQuestion() const;

    QString codeBeforeEdit_;
};

extern TfCurrency* fCurrency;
