/*
 * Presents the grid's rows to screen readers as an accessible table whose cell interfaces are made
 * on demand. A factory gives the rows view a TableAccessible and the footer bar a
 * FooterAccessible. Each of these keeps a CellCache of CellAccessible objects registered with
 * QAccessible by place, and the cache is dropped when the view's listing generation changes or the
 * table model changes. A RowMap, refreshed lazily for each listing, converts listed rows to table
 * rows, which skip group footers; those footers' cells are appended after the rows' cells. A
 * reader's actions reach the grid through wt::dispatch.
 */
#include "accessiblegrid.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "core/dispatch.h"
#include "gridparts.h"

namespace grid {

namespace {

// Interfaces made on demand, kept by place, and dropped whenever the view's
// listing changed since they were made: a cell stands for one place of one
// listing.
class CellCache {
  public:
    CellCache() = default;
    // Copying is deleted because the cache deletes the ids it registered, and two copies would
    // delete the same ids twice.
    CellCache(const CellCache&) = delete;
    CellCache& operator=(const CellCache&) = delete;
    ~CellCache() { drop(); }

    QAccessibleInterface* get(std::uint64_t generation, int row, int visual,
                              const std::function<QAccessibleInterface*()>& make) {
        // A new generation means the listing changed, so every cell of the old listing is deleted
        // before any lookup.
        if (generation != generation_) {
            drop();
            generation_ = generation;
        }
        // The key puts row + 1 in the high 32 bits, so the header row -1 becomes 0, and the visual
        // in the low 32 bits. Example: row 4, visual 2 gives (5 << 32) | 2.
        const std::int64_t key = (std::int64_t(row) + 1) << 32 | std::uint32_t(visual);
        // If Qt has already deleted the interface for a stored id, no interface is found, so a new
        // cell is made and registered under the same key.
        if (const auto found = ids_.find(key); found != ids_.end())
            if (QAccessibleInterface* cell = QAccessible::accessibleInterface(found->second))
                return cell;
        QAccessibleInterface* cell = make();
        // Registering hands the cell to QAccessible; the cache keeps only its id.
        ids_[key] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }

    void drop() {
        for (const auto& [key, id] : ids_) QAccessible::deleteAccessibleInterface(id);
        ids_.clear();
    }

  private:
    std::uint64_t generation_ = 0;
    std::unordered_map<std::int64_t, QAccessible::Id> ids_;
};

// The table's rows are the listed rows but the group footers, so that
// "table with N rows" and "row i of N" count what a reader walks through
// (documents, and the groups that hold them), not the sums; a group
// footer's cells are children of the table after its rows' cells, read
// with their columns. Made for one listing, when a reader first asks.
class RowMap {
  public:
    // Rebuilds when the generation differs, and also when the row count changed under the same
    // generation.
    void follow(std::uint64_t generation, const GridModel& model) {
        if (generation == generation_ && listed_ == model.rowCount()) return;
        generation_ = generation;
        listed_ = model.rowCount();
        footers_.clear();
        // Without grouping levels there are no group footers, so the scan is skipped and table
        // rows equal listed rows.
        if (model.levelCount() == 0) return;
        // The scan runs in row order, so footers_ stays ascending, which the lower_bound and
        // binary searches below rely on.
        for (int row = 0; row < listed_; ++row)
            if (model.row(row).kind == RowKind::GroupFooter) footers_.push_back(row);
    }
    int tableRows() const { return listed_ - footerCount(); }
    int footerCount() const { return int(footers_.size()); }
    // -1 for a group footer.
    int tableRowOf(int listedRow) const {
        // Counts the footers before the row. Example with footers_ {3, 7}: listed row 5 finds 7 at
        // index 1 and gives 5 - 1 = 4; listed row 7 gives -1.
        const auto before = std::lower_bound(footers_.begin(), footers_.end(), listedRow);
        if (before != footers_.end() && *before == listedRow) return -1;
        return listedRow - int(before - footers_.begin());
    }
    // Footer i has i footers before it, so footers_[i] - i rows of the
    // table; those at or before the row push it down by one each.
    int listedRowOf(int tableRow) const {
        // Finds the first footer i with footers_[i] - i > tableRow. Example with footers {3, 7}
        // and table row 3: 3 - 0 <= 3 moves low to 1, 7 - 1 = 6 > 3 keeps high at 1, and the
        // result is listed row 4.
        int low = 0, high = footerCount();
        while (low < high) {
            const int middle = (low + high) / 2;
            if (footers_[size_t(middle)] - middle <= tableRow)
                low = middle + 1;
            else
                high = middle;
        }
        return tableRow + low;
    }
    // The footer's place among the group footers, -1 for another row.
    int footerOrdinal(int listedRow) const {
        const auto found = std::lower_bound(footers_.begin(), footers_.end(), listedRow);
        return found != footers_.end() && *found == listedRow ? int(found - footers_.begin()) : -1;
    }
    int footerRow(int ordinal) const { return footers_[size_t(ordinal)]; }

  private:
    std::uint64_t generation_ = 0;
    // Starting at -1, which no row count equals, makes the first follow always build the map, even
    // when the generation matches the initial 0.
    int listed_ = -1;
    std::vector<int> footers_;
};

// Header cells use row -1; Footer cells are the footer bar's cells and use row 0; Rows cells use a
// listed row, which may be a group row or a group footer.
enum class CellPlace : std::uint8_t { Header, Rows, Footer };

class CellAccessible : public QAccessibleInterface,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface {
  public:
    CellAccessible(RowsView* view, CellPlace place, int row, int visual)
        : view_(view), place_(place), row_(row), visual_(visual) {}

    // view_ is a QPointer, so a cell outlives a destroyed view as invalid; the visual must also
    // still be a shown column, and a row cell's row must still be listed.
    bool isValid() const override {
        if (!view_) return false;
        const GridHost& grid = view_->grid();
        return visual_ < int(grid.geometry().spans.size()) &&
               (place_ != CellPlace::Rows || row_ < grid.model().rowCount());
    }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        if (!view_) return nullptr;
        // Footer cells answer to the footer bar's interface, and the other cells to the rows
        // view's table.
        return QAccessible::queryAccessibleInterface(
            place_ == CellPlace::Footer ? static_cast<QObject*>(view_->footer()) : view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    // Cells of every place offer actions, but only row cells report the table cell interface, so
    // header and footer cells are not placed in the table's grid.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return type == QAccessible::TableCellInterface && place_ == CellPlace::Rows
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    // What a reader can do with a cell, as the keys and the mouse do: a
    // header sorts (a click), a group row's caption expands or collapses
    // it, a row's cell takes the focus.
    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return visual_; }
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }
    int listedRow() const { return row_; }

  private:
    const GridModel& model() const { return view_->grid().model(); }
    // Maps the shown place to the model's column through the geometry's spans.
    int column() const { return view_->grid().geometry().spans[size_t(visual_)].column; }
    RowKind kind() const { return model().row(row_).kind; }
    bool isGroupRow() const { return place_ == CellPlace::Rows && kind() == RowKind::Group; }
    bool isFocused() const;
    QString shownText() const;

    QPointer<RowsView> view_;
    CellPlace place_;
    int row_;
    int visual_;
};

QString CellAccessible::shownText() const {
    switch (place_) {
        case CellPlace::Header:
            return model().columnDef(column()).caption;
        case CellPlace::Footer:
            return model().footerSumText(column());
        case CellPlace::Rows:
            break;
    }
    switch (kind()) {
        case RowKind::Group:
            // A group row shows its caption only in the first shown column; its other cells are
            // empty.
            return visual_ == 0 ? model().groupCaption(row_) : QString();
        case RowKind::GroupFooter:
            return model().groupSumText(row_, column());
        case RowKind::Data:
            break;
    }
    return model().cellText(row_, column());
}

// The sums say what they sum: the footer's the column (a reader tells no
// column header there), a group footer's its group (its column is the
// header a reader tells).
QString CellAccessible::text(QAccessible::Text kind) const {
    // An invalid cell answers empty for every kind of text.
    if (!isValid()) return {};
    if (kind == QAccessible::Name) return shownText();
    if (kind != QAccessible::Description) return {};
    if (place_ == CellPlace::Footer)
        return QStringLiteral("Sum of %1").arg(model().columnDef(column()).caption);
    if (place_ == CellPlace::Rows && this->kind() == RowKind::GroupFooter)
        return QStringLiteral("Sum of %1").arg(model().groupCaption(row_));
    return {};
}

QRect CellAccessible::rect() const {
    if (!isValid()) return {};
    switch (place_) {
        case CellPlace::Header: {
            HeaderBar* header = view_->header();
            // Accessible rects are in screen coordinates, so each cell's widget-local rect is
            // mapped to global.
            const QRect cell = header->columnRect(visual_);
            return QRect(header->mapToGlobal(cell.topLeft()), cell.size());
        }
        case CellPlace::Footer: {
            FooterBar* footer = view_->footer();
            // The column's span is given the footer's full height and clipped to the footer's own
            // rect.
            const QRect cell = footer->rect().intersected(
                view_->grid().geometry().spanRect(visual_, 0, footer->height()));
            return QRect(footer->mapToGlobal(cell.topLeft()), cell.size());
        }
        case CellPlace::Rows:
            break;
    }
    const QRect cell = view_->cellRect(row_, visual_);
    return QRect(view_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role CellAccessible::role() const {
    return place_ == CellPlace::Header ? QAccessible::ColumnHeader : QAccessible::Cell;
}

bool CellAccessible::isSelected() const {
    if (!isValid()) return false;
    // A footer cell is selected only while the footer has the focus and its column is the focused
    // one.
    if (place_ == CellPlace::Footer)
        return view_->isFooterFocused() && visual_ == view_->grid().focusedVisual();
    // A row cell needs the focused row with the focus out of the footer; header cells are never
    // selected.
    if (place_ != CellPlace::Rows || row_ != model().focusedRow() || view_->isFooterFocused())
        return false;
    // With whole-row selection, or in a group row, every cell of the focused row is selected;
    // otherwise only the cell in the focused column is.
    return view_->grid().wholeRowSelection() || isGroupRow() ||
           visual_ == view_->grid().focusedVisual();
}

bool CellAccessible::isFocused() const {
    if (!isSelected() || !view_->hasFocus()) return false;
    // A cell is focused only when it is selected and the view has keyboard focus. In a row, that
    // is the single cell accessibleFocusVisual picks; in the footer, it is the selected cell.
    return place_ == CellPlace::Footer || visual_ == accessibleFocusVisual(view_->grid(), row_);
}

QStringList CellAccessible::actionNames() const {
    // Footer cells and group footers offer no action, and doAction runs only the names offered
    // here.
    if (!isValid() || place_ == CellPlace::Footer) return {};
    if (place_ == CellPlace::Header) return {pressAction()};
    if (isGroupRow() && visual_ == 0) return {toggleAction(), setFocusAction()};
    return kind() == RowKind::GroupFooter ? QStringList() : QStringList{setFocusAction()};
}

void CellAccessible::doAction(const QString& name) {
    if (!actionNames().contains(name)) return;
    GridHost& grid = view_->grid();
    const int row = row_;
    const int visual = visual_;
    wt::dispatch([&] {
        if (name == pressAction()) return grid.model().clickSort(column(), false);
        if (name == toggleAction())
            return grid.model().setExpanded(row, !grid.model().isExpanded(row));
        // Moves the focus to the row, then to the column unless the whole row is selected, and
        // then gives the rows keyboard focus.
        grid.moveFocus(row);
        if (!grid.wholeRowSelection()) grid.setFocusedVisual(visual);
        grid.focusRows(Qt::OtherFocusReason);
    });
}

QAccessible::State CellAccessible::state() const {
    QAccessible::State state;
    // An invalid cell reports only the invalid flag.
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.readOnly = true;
    // Header cells are read-only and nothing else; they are neither selectable nor focusable.
    if (place_ == CellPlace::Header) return state;
    state.selectable = true;
    state.focusable = true;
    state.selected = isSelected();
    state.focused = isFocused();
    if (place_ == CellPlace::Footer) return state;
    const int first = view_->firstRow();
    // A row is on screen from firstRow through firstRow + visibleRows - 1. Example: first 10 and
    // 20 visible rows put rows 10 to 29 on screen.
    state.offscreen = row_ < first || row_ >= first + view_->visibleRows();
    state.invisible = state.offscreen;
    if (isGroupRow() && visual_ == 0) {
        state.expandable = true;
        state.expanded = model().isExpanded(row_);
        state.collapsed = !state.expanded;
    }
    // Only data cells of boolean columns are checkable, and they are checked by the cell's value.
    if (kind() == RowKind::Data && model().columnType(column()) == FieldType::Boolean) {
        state.checkable = true;
        state.checked = model().cellValue(row_, column()).toBool();
    }
    return state;
}

// The rows: a table over the listed rows but the group footers and the
// shown columns, with the filter row and the footer as its first children,
// and the group footers' cells after the rows' cells.
class TableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit TableAccessible(RowsView* view) : QAccessibleWidget(view, QAccessible::Table) {}

    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        // Unnamed, the rows take the name of the grid they make up.
        if (text.isEmpty() && kind == QAccessible::Name && view()->parentWidget())
            text = view()->parentWidget()->accessibleName();
        return text;
    }
    int childCount() const override {
        // The children are laid out as follows: the filter row and the footer at their fixed
        // indexes, then the header cells from accessibleHeadersIndex, then each table row's cells
        // column by column, then each group footer's cells.
        return footersIndex() + rows().footerCount() * columnCount();
    }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override {
        return view()->hasFocus() ? currentCell() : nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override {
        return column >= 0 && column < columnCount() ? headerCell(column)->text(QAccessible::Name)
                                                     : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return int(grid().geometry().spans.size()); }
    int rowCount() const override { return rows().tableRows(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        // When a group footer has the focus, tableRowOf gives -1, so no row is selected.
        const int row = model().focusedRow() >= 0 ? tableRowOf(model().focusedRow()) : -1;
        return row >= 0 ? QList<int>{row} : QList<int>{};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row >= 0 && selectedRows().contains(row); }
    // Selecting a row moves the focus to it, as the keys do.
    bool selectRow(int row) override {
        return row >= 0 && row < rowCount() &&
               wt::dispatch([&] { grid().moveFocus(rows().listedRowOf(row)); });
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Any change to the table model drops every cached cell.
    void modelChange(QAccessibleTableModelChangeEvent*) override { cells_.drop(); }

    QAccessibleInterface* headerCell(int visual) const {
        // Header cells are cached under row -1 with the listing generation, so a new listing
        // remakes them too.
        return cells_.get(view()->listingGeneration(), -1, visual, [&] {
            return new CellAccessible(view(), CellPlace::Header, -1, visual);
        });
    }
    int tableRowOf(int listedRow) const { return rows().tableRowOf(listedRow); }
    // The cell the keys are on: in a row, a group footer or the footer.
    QAccessibleInterface* currentCell() const;

  private:
    RowsView* view() const { return static_cast<RowsView*>(widget()); }
    GridHost& grid() const { return view()->grid(); }
    const GridModel& model() const { return grid().model(); }
    const RowMap& rows() const {
        // Refreshes the map for the current listing before each use; the map is mutable because
        // Qt's getters are const.
        rows_.follow(view()->listingGeneration(), model());
        return rows_;
    }
    // Places the group footers after the header row and rowCount rows of cells. Example: with 3
    // columns and 4 rows, they start at accessibleHeadersIndex + 15.
    int footersIndex() const { return accessibleHeadersIndex + columnCount() * (rowCount() + 1); }
    QAccessibleInterface* listedCell(int listedRow, int visual) const {
        return cells_.get(view()->listingGeneration(), listedRow, visual, [&] {
            return new CellAccessible(view(), CellPlace::Rows, listedRow, visual);
        });
    }

    mutable CellCache cells_;
    mutable RowMap rows_;
};

QAccessibleInterface* TableAccessible::cellAt(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    return listedCell(rows().listedRowOf(row), column);
}

QAccessibleInterface* TableAccessible::child(int index) const {
    if (index == accessibleFilterRowIndex)
        return QAccessible::queryAccessibleInterface(view()->filterRow());
    if (index == accessibleFooterIndex)
        return QAccessible::queryAccessibleInterface(view()->footer());
    const int columns = columnCount();
    const int place = index - accessibleHeadersIndex;
    // Nothing is returned for an index out of range, or when no column is shown.
    if (columns == 0 || place < 0 || index >= childCount()) return nullptr;
    if (place < columns) return headerCell(place);
    // The first block of cells holds the headers, hence the - 1. Example: with 3 columns, place 7
    // is table row 1, column 1.
    if (index < footersIndex()) return cellAt(place / columns - 1, place % columns);
    const int footer = (index - footersIndex()) / columns;
    // Group footers are numbered in listed order, as RowMap keeps them.
    return listedCell(rows().footerRow(footer), (index - footersIndex()) % columns);
}

int TableAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    // The filter row and the footer are matched by their widgets.
    if (child->object() == view()->filterRow()) return accessibleFilterRowIndex;
    if (child->object() == view()->footer()) return accessibleFooterIndex;
    const int columns = columnCount();
    // Header cells are cached, so the same header returns the same pointer and can be compared by
    // address.
    for (int visual = 0; visual < columns; ++visual)
        if (headerCell(visual) == child) return accessibleHeadersIndex + visual;
    if (child->role() != QAccessible::Cell) return -1;
    // tableCellInterface is not const, hence the const_cast.
    auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    // Cells whose table is another interface are not children here.
    if (!cell || cell->table() != this) return -1;
    const int row = cell->rowIndex();
    // This inverts child()'s layout for the cells of table rows.
    if (row >= 0) return accessibleHeadersIndex + columns * (row + 1) + cell->columnIndex();
    // Only row cells report a table cell interface, and they report rowIndex -1 only for a group
    // footer, so the footer is found by its ordinal.
    const int footer = rows().footerOrdinal(static_cast<const CellAccessible*>(cell)->listedRow());
    return footer < 0 ? -1 : footersIndex() + footer * columns + cell->columnIndex();
}

QAccessibleInterface* TableAccessible::childAt(int x, int y) const {
    const QPoint global(x, y);
    // The filter row and the footer are answered as whole widgets before any cell.
    for (QWidget* part :
         {static_cast<QWidget*>(view()->filterRow()), static_cast<QWidget*>(view()->footer())})
        if (part->isVisible() && part->rect().contains(part->mapFromGlobal(global)))
            return QAccessible::queryAccessibleInterface(part);
    HeaderBar* header = view()->header();
    const QPoint inHeader = header->mapFromGlobal(global);
    // The column is found from the header's x, since the header and the rows share column
    // positions; a negative visual means no column is under the point.
    const int visual = grid().geometry().visualAt(inHeader.x());
    if (visual < 0) return nullptr;
    if (header->rect().contains(inHeader)) return headerCell(visual);
    const QPoint inRows = view()->viewport()->mapFromGlobal(global);
    // A point outside the viewport finds no row.
    const int row = view()->viewport()->rect().contains(inRows) ? view()->rowAt(inRows.y()) : -1;
    return row >= 0 ? listedCell(row, visual) : nullptr;
}

QAccessibleInterface* TableAccessible::currentCell() const {
    const int row = model().focusedRow();
    if (row < 0 || columnCount() == 0) return nullptr;
    // With the footer focused, the current cell is the footer bar's cell in the focused column.
    if (view()->isFooterFocused())
        return child(accessibleFooterIndex)->child(grid().focusedVisual());
    return listedCell(row, accessibleFocusVisual(grid(), row));
}

QList<QAccessibleInterface*> TableAccessible::selectedCells() const {
    const int row = model().focusedRow();
    if (row < 0 || columnCount() == 0) return {};
    // The whole row counts only under whole-row selection, with the focus in the rows and on a row
    // that is not a group footer.
    const bool wholeRow =
        grid().wholeRowSelection() && !view()->isFooterFocused() && tableRowOf(row) >= 0;
    // A group row contributes only its caption cell, as accessibleFocusVisual picks the first
    // column.
    if (!wholeRow || model().row(row).kind == RowKind::Group) return {currentCell()};
    QList<QAccessibleInterface*> cells;
    for (int visual = 0; visual < columnCount(); ++visual) cells << listedCell(row, visual);
    return cells;
}

QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const {
    // A footer cell's parent is the footer's interface, not a table, so it gets no header cells.
    auto* table = dynamic_cast<TableAccessible*>(parent());
    if (!table || !isValid() || place_ == CellPlace::Header) return {};
    return {table->headerCell(visual_)};
}

int CellAccessible::rowIndex() const {
    auto* table = dynamic_cast<TableAccessible*>(parent());
    // Header cells, footer cells and group footers all give -1.
    return place_ == CellPlace::Rows && table ? table->tableRowOf(row_) : -1;
}

// The footer: one cell a shown column, named by its sum (empty where the
// column has none) and described by the column's caption.
class FooterAccessible : public QAccessibleWidget {
  public:
    explicit FooterAccessible(FooterBar* footer) : QAccessibleWidget(footer, QAccessible::Footer) {}

    int childCount() const override {
        return view() ? int(view()->grid().geometry().spans.size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Every footer cell is cached under row 0 in the footer's own cache.
        return cells_.get(view()->listingGeneration(), 0, index,
                          [&] { return new CellAccessible(view(), CellPlace::Footer, 0, index); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Searches by pointer; child() makes any cell not yet cached, so the search finds each
        // current cell.
        for (int index = 0; index < childCount(); ++index)
            if (this->child(index) == child) return index;
        return -1;
    }
    QString text(QAccessible::Text kind) const override {
        QString text = QAccessibleWidget::text(kind);
        if (text.isEmpty() && kind == QAccessible::Name) text = QStringLiteral("Footer");
        return text;
    }

  private:
    // The footer bar's parent widget is taken as the rows view; the result is null if it is not
    // one.
    RowsView* view() const { return qobject_cast<RowsView*>(widget()->parentWidget()); }

    mutable CellCache cells_;
};

QAccessibleInterface* gridPartAccessible(const QString&, QObject* object) {
    // Objects other than the rows view and the footer bar get nullptr, which leaves them to other
    // factories.
    if (auto* view = qobject_cast<RowsView*>(object)) return new TableAccessible(view);
    if (auto* footer = qobject_cast<FooterBar*>(object)) return new FooterAccessible(footer);
    return nullptr;
}

}  // namespace

// A group row puts the focus on its caption in the first column. Otherwise the focused visual is
// clamped to the shown columns, for example 7 becomes 4 with 5 columns, and it is 0 when none are
// shown.
int accessibleFocusVisual(const GridHost& grid, int listedRow) {
    if (grid.model().row(listedRow).kind == RowKind::Group) return 0;
    return std::clamp(grid.focusedVisual(), 0, std::max(0, int(grid.geometry().spans.size()) - 1));
}

QAccessibleInterface* accessibleCurrentCell(QWidget& rows) {
    // The result is null when the rows have no TableAccessible, for example before
    // installGridAccessibility has run.
    auto* table = dynamic_cast<TableAccessible*>(QAccessible::queryAccessibleInterface(&rows));
    return table ? table->currentCell() : nullptr;
}

// Qt keeps a factory once, however often it is installed.
void installGridAccessibility() { QAccessible::installFactory(gridPartAccessible); }

}  // namespace grid
