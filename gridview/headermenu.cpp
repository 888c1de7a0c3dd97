/*
 * Builds the grid's pop-up menus: a column's actions for grouping, sorting, fitting, filtering and
 * moving, and the rows' menu that gathers expanding and collapsing, one such submenu per column,
 * and the filter box's and navigator's items. Each item's triggered signal runs a lambda that
 * holds the model or host by reference and the column by value, with the menu as the connection's
 * context. Every enabled state is computed once while the menu is built, so a menu shows the grid
 * as it was when it opened. newGridMenu gives the self-deleting, grid-fonted menu that the add
 * functions then fill.
 */
#include "headermenu.h"

#include <QMenu>
#include <algorithm>

#include "core/dispatch.h"
#include "gridhost.h"

namespace grid {

// Every enumerator has a case; the trailing return is reached only for an integer cast to
// ColumnAction outside them, and gives an empty string.
QString columnActionText(ColumnAction action) {
    switch (action) {
        case ColumnAction::GroupBy:
            return QStringLiteral("Group by this column");
        case ColumnAction::RemoveFromGrouping:
            return QStringLiteral("Remove from grouping");
        case ColumnAction::SortAscending:
            return QStringLiteral("Sort ascending");
        case ColumnAction::SortDescending:
            return QStringLiteral("Sort descending");
        case ColumnAction::ClearSorting:
            return QStringLiteral("Clear sorting");
        case ColumnAction::BestFit:
            return QStringLiteral("Best fit");
        case ColumnAction::FilterByValues:
            return QStringLiteral("Filter by values");
        case ColumnAction::ClearFilter:
            return QStringLiteral("Clear the filter of this column");
        case ColumnAction::MoveLeft:
            return QStringLiteral("Move left");
        case ColumnAction::MoveRight:
            return QStringLiteral("Move right");
    }
    return {};
}

QMenu* newGridMenu(GridHost& grid, QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The menu deletes itself once closed, so callers never delete it, and the lambdas' captured
    // references only need to last as long as it is open.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(grid.gridFont());  // a window of its own takes no font from the grid
    return menu;
}

namespace {

// The sort by this column alone in the order asked.
void sortBy(GridModel& model, int column, bool descending) {
    // The list passed holds this one key, so keys on other columns are not carried into the new
    // sort.
    model.setSort({SortKey{column, descending}});
}

void clearSort(GridModel& model, int column) {
    // Keeps the other columns' keys in their order: keys {2 ascending, 5 descending} cleared on
    // column 5 leave {2 ascending}; erase_if drops every key on the column.
    std::vector<SortKey> keys = model.sort();
    std::erase_if(keys, [column](const SortKey& key) { return key.column == column; });
    model.setSort(std::move(keys));
}

// An item that shows the key doing the same from the rows, which readers
// say with the item.
QAction* addItem(QMenu& menu, const QString& text, bool enabled, std::function<void()> run,
                 const QKeySequence& key = {}) {
    QAction* item = menu.addAction(text);
    item->setEnabled(enabled);
    item->setShortcut(key);
    // With a widget context the key is shown beside the text but acts only while the menu itself
    // has the focus; the rows handle the same keys themselves.
    item->setShortcutContext(Qt::WidgetShortcut);
    // The menu is the context object, so the connection ends when the menu is destroyed; the
    // checked argument is ignored.
    wt::on(item, &QAction::triggered, &menu, [run = std::move(run)](bool) { run(); });
    return item;
}

void addAction(QMenu& menu, ColumnAction action, bool enabled, std::function<void()> run,
               const QKeySequence& key = {}) {
    addItem(menu, columnActionText(action), enabled, std::move(run), key);
}

// Where the column stands among the shown ones; -1 when grouped (hidden).
int shownPlace(const GridModel& model, int column) {
    const std::vector<int> shown = model.visibleColumns();
    const auto found = std::find(shown.begin(), shown.end(), column);
    // Shown columns {4, 1, 7}: column 7 gives 2, and a column not among them gives -1.
    return found == shown.end() ? -1 : int(found - shown.begin());
}

void addMoves(QMenu& menu, GridModel& model, int column) {
    const int place = shownPlace(model, column);
    const int count = int(model.visibleColumns().size());
    // Enabled only from the second shown place on; the target is a place among the shown columns,
    // so place 2 moves to 1.
    addAction(
        menu, ColumnAction::MoveLeft, place > 0,
        [&model, column, place] { model.moveColumn(column, place - 1); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left));
    // With 3 shown columns, place 2 disables it; a grouped column (-1) disables both moves.
    addAction(
        menu, ColumnAction::MoveRight, place >= 0 && place + 1 < count,
        [&model, column, place] { model.moveColumn(column, place + 1); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right));
}

}  // namespace

void addColumnActions(QMenu& menu, GridHost& grid, int column) {
    GridModel& model = grid.model();
    const bool grouped = model.isGrouped(column);
    const SortOrder order = model.sortOrder(column);
    // levelCount() is read when the item runs, not when the menu is built.
    if (grouped)
        addAction(menu, ColumnAction::RemoveFromGrouping, true,
                  [&model, column] { model.ungroup(column, -1); });
    else
        addAction(menu, ColumnAction::GroupBy, true,
                  [&model, column] { model.groupBy(column, model.levelCount()); });
    menu.addSeparator();
    // A column already sorted ascending gets this item disabled, and likewise for descending
    // below; Clear sorting is disabled only when the column is not sorted.
    addAction(menu, ColumnAction::SortAscending, order != SortOrder::Ascending,
              [&model, column] { sortBy(model, column, false); });
    addAction(menu, ColumnAction::SortDescending, order != SortOrder::Descending,
              [&model, column] { sortBy(model, column, true); });
    addAction(menu, ColumnAction::ClearSorting, order != SortOrder::None,
              [&model, column] { clearSort(model, column); });
    menu.addSeparator();
    // A grouped column is not among the shown ones, so it has no width to fit.
    addAction(menu, ColumnAction::BestFit, !grouped, [&grid, column] { grid.fitColumn(column); });
    addAction(
        menu, ColumnAction::FilterByValues, true, [&grid, column] { grid.showValueFilter(column); },
        QKeySequence(Qt::ALT | Qt::Key_Down));
    addAction(menu, ColumnAction::ClearFilter, model.isFiltered(column),
              [&model, column] { model.clearFilter(column); });
    menu.addSeparator();
    addMoves(menu, model, column);
}

namespace {

// The filter box's clear button and the navigator's buttons that do more
// than move the focus, which the keys do.
void addFilterAndNavigatorActions(QMenu& menu, GridHost& grid) {
    GridModel& model = grid.model();
    // Returns a fresh callable per button, holding the button by value and the host by reference.
    const auto navigate = [&grid](NavigatorButton button) {
        return [&grid, button] { grid.navigate(button); };
    };
    addItem(menu, QStringLiteral("Clear filter"), model.isFiltered(),
            [&model] { model.clearFilter(); });
    addItem(menu, QStringLiteral("Filter data"), true, navigate(NavigatorButton::Filter));
    menu.addSeparator();
    addItem(menu, QStringLiteral("Refresh"), true, navigate(NavigatorButton::Refresh),
            QKeySequence(Qt::Key_F5));
    // Disabled with no listed rows, where there is nothing to mark.
    addItem(menu, QStringLiteral("Save Bookmark"), model.rowCount() > 0,
            navigate(NavigatorButton::SaveBookmark));
    addItem(menu, QStringLiteral("Goto Bookmark"), model.hasBookmark(),
            navigate(NavigatorButton::GotoBookmark));
}

}  // namespace

void addRowsActions(QMenu& menu, GridHost& grid) {
    GridModel& model = grid.model();
    wt::on(menu.addAction(QStringLiteral("Full Expand")), &QAction::triggered, &menu,
           [&model](bool) { model.expandAll(); });
    wt::on(menu.addAction(QStringLiteral("Full Collapse")), &QAction::triggered, &menu,
           [&model](bool) { model.collapseAll(); });
    menu.addSeparator();
    std::vector<int> columns = model.visibleColumns();
    // Shown columns come first in their shown order, then the grouped ones in grouping order.
    columns.insert(columns.end(), model.grouping().begin(), model.grouping().end());
    for (int column : columns) {
        QMenu* sub = menu.addMenu(model.columnDef(column).caption);
        // A submenu is a window of its own and does not take its parent's font unless given it.
        sub->setFont(menu.font());
        addColumnActions(*sub, grid, column);
    }
    menu.addSeparator();
    addFilterAndNavigatorActions(menu, grid);
}

}  // namespace grid
