#include "u_fCurrency.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "agingqueries.h"
#include "core/dialogs.h"
#include "core/dispatch.h"
#include "core/errors.h"
#include "data/u_dmCon.h"
#include "formparts.h"
#include "gridview/datagrid.h"
#include "pg/waiting.h"
#include "ui/busywindow.h"
#include "ui/windowstyle.h"

using namespace Qt::Literals::StringLiterals;

TfCurrency* fCurrency = nullptr;

namespace {

const QSize designedClient(220, 386);

}  // namespace

TfCurrency::TfCurrency(QWidget* parent)
    : QDialog(parent),
      dsMoneda(u"dsMoneda"_s, dmCon->conVek, aging::monedaText(), aging::monedaColumns(),
               {true, u"moneda"_s, u"currency"_s}),
      dsouMoneda(dsMoneda, TableSource::Access::Editable),
      cxGrid1DBTableView1(dsouMoneda) {
    setObjectName(u"fCurrency"_s);
    wt::applyWindowDefaults(*this, u"fCurrency"_s, designedClient);
    setAccessibleName(u"Currencies"_s);
    LabelNumeForma = aging::makeTitleLabel(u"Currencies"_s, this);
    createGrid();
    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    busy_ = std::make_unique<wt::BusyWindow>(
        wt::BusyWindow::Parts{this, {cxGrid1.get(), Button1}, nullptr, nullptr});
    // Refresh in the navigator reads the list as a show does.
    dsouMoneda.setRefresh([this] {
        settlePendingRow(true);
        readList();
    });
}

// Out of line, where grid::DataGrid is complete.
TfCurrency::~TfCurrency() = default;

void TfCurrency::createGrid() {
    cxGrid1DBTableView1.setColumns({
        {u"currency"_s, u"moneda"_s, 85, u"cxGrid1DBTableView1moneda"_s},
        {u"discontinued"_s, u"discontinued"_s, 85, u"cxGrid1DBTableView1discontinued"_s},
    });
    cxGrid1DBTableView1.setKeyFields({u"moneda"_s});
    // A filter that hides the focused row moves the focus without a move of
    // the user's, sometimes to the same listed position: follow both.
    connect(&cxGrid1DBTableView1, &grid::GridModel::focusedRowChanged, this,
            &TfCurrency::followFocusedRow);
    connect(&cxGrid1DBTableView1, &grid::GridModel::rowsChanged, this,
            &TfCurrency::followFocusedRow);
    connect(&dsMoneda, &pg::Query::currentRowChanged, this, &TfCurrency::focusCurrentRow);
    // The code as it was, for the question on closing: the row's values
    // change as the user types.
    connect(&dsMoneda, &pg::Query::stateChanged, this, [this](pg::RowState state) {
        if (state == pg::RowState::Edit) codeBeforeEdit_ = dsMoneda.asText(u"moneda"_s);
    });
    cxGrid1 = std::make_unique<grid::DataGrid>(cxGrid1DBTableView1, this);
    cxGrid1->setObjectName(u"cxGrid1"_s);
    cxGrid1->setAccessibleName(u"Currencies"_s);
    cxGrid1->setGridStyle(&dmCon->cxStyleRepository1.GridTableViewStyleSheetDevExpress);
    cxGrid1->widenToCaptions();
    cxGrid1->setWholeRowSelection(false);
    cxGrid1->setAppendAllowed(true);
    cxGrid1->setFooterVisible(false);
}

void TfCurrency::FormShow() {
    closeAsked_.reset();
    readList();
}

// What the read's job owns: the connection it borrows and the rows it brings.
struct TfCurrency::ListRead {
    std::unique_ptr<pg::Connection> connection;
    pg::QueryRun query;
    pg::QueryRows rows;
};

void TfCurrency::readList() {
    pg::QueryRun query(dsMoneda);
    auto read = std::make_shared<ListRead>(ListRead{dmCon->conVek.lend(), std::move(query), {}});
    reading_ = std::make_unique<wt::Job>(
        pg::waitingAsJob(
            [read](wt::JobControl&) { read->rows = read->query.fetchFrom(*read->connection); }),
        [this, read](std::exception_ptr failure) { listRead(read, failure); });
    busy_->begin([](qint64) { return wt::BusyWindow::Status{}; },
                 [this] { reading_->requestStop(); });
}

// An error while the list is read is shown, and the picker stays open with
// the rows it had.
void TfCurrency::listRead(const std::shared_ptr<ListRead>& read, std::exception_ptr failure) {
    dmCon->conVek.takeBack(std::move(read->connection));
    busy_->end();
    if (closeAsked_) return QDialog::done(*closeAsked_);
    if (!failure) dsMoneda.refreshWith(std::move(read->rows));
    focusShownCode();
    // The keys start in the list, where the picker opened: its inputs took
    // no focus while they were disabled for the read.
    cxGrid1->setFocus(Qt::OtherFocusReason);
    wt::endOfWork(failure, u"The reading of the currencies was stopped."_s);
}

void TfCurrency::showCode(const QString& code) { codeToShow_ = code; }

void TfCurrency::focusShownCode() {
    if (!dsMoneda.isOpen() || codeToShow_.isEmpty()) return;
    const int codeColumn = 0;  // the grid's "currency"
    int found = -1;
    for (const Qt::CaseSensitivity match : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (int row = 0; row < dsouMoneda.rowCount() && found < 0; ++row) {
            const QString code = cxGrid1DBTableView1.recordValue(row, codeColumn).toString();
            if (code.compare(codeToShow_, match) == 0) found = row;
        }
    const int listed = found >= 0 ? cxGrid1DBTableView1.listedRowOf(found) : -1;
    if (listed >= 0) cxGrid1DBTableView1.setFocusedRow(listed);
}

bool TfCurrency::isBusy() const { return busy_->isBusy(); }

// Only a currency the grid shows focused is chosen: none when the filter
// hides every row or a group row has the focus.
std::optional<QString> TfCurrency::chosenCode() const {
    if (!dsMoneda.isOpen()) return std::nullopt;
    if (dsMoneda.currentRow() < 0 || cxGrid1DBTableView1.focusedDataRow() < 0) return QString();
    return dsMoneda.asText(u"moneda"_s);
}

// The focused row and the query's current row are one: the caller reads the
// chosen code from the query. While a row is pending, the query's own moves
// (a new row, a cancelled one) lead and the grid follows.
void TfCurrency::followFocusedRow() {
    const int row = cxGrid1DBTableView1.focusedDataRow();
    if (dsMoneda.state() == pg::RowState::Browse && row >= 0 && row != dsMoneda.currentRow())
        dsMoneda.setCurrentRow(row);
}

void TfCurrency::focusCurrentRow() {
    const int listed = cxGrid1DBTableView1.listedRowOf(dsMoneda.currentRow());
    if (listed >= 0) cxGrid1DBTableView1.setFocusedRow(listed);
}

// An error while the list is read is shown, and the picker opens all the same.
void TfCurrency::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) wt::dispatch([this] { FormShow(); });
}

// OK saves a change still pending, as leaving its row does. The close box
// asks first: users take it for Cancel as often as for OK. A refused save is
// shown and the picker stays open, as it does when the user cancels the
// question. A row nothing was typed into is dropped.
void TfCurrency::done(int result) {
    if (isBusy()) {
        closeAsked_ = result;
        return busy_->requestStop();
    }
    if (wt::dispatch([&] { settlePendingRow(result == QDialog::Accepted); })) QDialog::done(result);
}

void TfCurrency::settlePendingRow(bool confirmed) {
    cxGrid1->commitCellEditor();
    if (!dsMoneda.isModified()) {
        if (dsMoneda.state() != pg::RowState::Browse) dsouMoneda.cancel();
        return;
    }
    if (!confirmed) {
        switch (wt::dialogs().askToSave(pendingChangeQuestion())) {
            case wt::SaveAnswer::Save:
                break;
            case wt::SaveAnswer::Discard:
                dsouMoneda.cancel();
                return;
            case wt::SaveAnswer::Cancel:
                throw wt::SilentStop();
        }
    }
    dsouMoneda.post();
}

QString TfCurrency::pendingChangeQuestion() const {
    if (dsMoneda.state() == pg::RowState::Edit)
        return u"Save the change to %1?"_s.arg(codeBeforeEdit_);
    const QString code = dsMoneda.asText(u"moneda"_s);
    return code.isEmpty() ? u"Save the new currency?"_s : u"Save the new currency %1?"_s.arg(code);
}

void TfCurrency::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    aging::placeAnchored({cxGrid1.get(),
                          {8, 33, 201, 314},
                          Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge},
                         designedClient);
    aging::placeAnchored({Button1, {122, 353, 87, 25}, Qt::RightEdge | Qt::BottomEdge},
                         designedClient);
}
