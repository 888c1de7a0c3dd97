#include "headermenu.h"

#include <QMenu>

#include "core/dispatch.h"
#include "gridhost.h"

namespace grid {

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
        case ColumnAction::ClearFilter:
            return QStringLiteral("Clear the filter of this column");
    }
    return {};
}

QMenu* newGridMenu(GridHost& grid, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(grid.gridFont());  // a window of its own takes no font from the grid
    return menu;
}

namespace {

// The sort by this column alone in the order asked.
void sortBy(GridModel& model, int column, bool descending) {
    model.setSort({SortKey{column, descending}});
}

void clearSort(GridModel& model, int column) {
    std::vector<SortKey> keys = model.sort();
    std::erase_if(keys, [column](const SortKey& key) { return key.column == column; });
    model.setSort(std::move(keys));
}

void addAction(QMenu& menu, ColumnAction action, bool enabled, std::function<void()> run) {
    QAction* item = menu.addAction(columnActionText(action));
    item->setEnabled(enabled);
    wt::on(item, &QAction::triggered, &menu, [run = std::move(run)](bool) { run(); });
}

}  // namespace

void addColumnActions(QMenu& menu, GridHost& grid, int column) {
    GridModel& model = grid.model();
    const bool grouped = model.isGrouped(column);
    const SortOrder order = model.sortOrder(column);
    if (grouped)
        addAction(menu, ColumnAction::RemoveFromGrouping, true,
                  [&model, column] { model.ungroup(column, -1); });
    else
        addAction(menu, ColumnAction::GroupBy, true,
                  [&model, column] { model.groupBy(column, model.levelCount()); });
    menu.addSeparator();
    addAction(menu, ColumnAction::SortAscending, order != SortOrder::Ascending,
              [&model, column] { sortBy(model, column, false); });
    addAction(menu, ColumnAction::SortDescending, order != SortOrder::Descending,
              [&model, column] { sortBy(model, column, true); });
    addAction(menu, ColumnAction::ClearSorting, order != SortOrder::None,
              [&model, column] { clearSort(model, column); });
    menu.addSeparator();
    addAction(menu, ColumnAction::BestFit, !grouped, [&grid, column] { grid.fitColumn(column); });
    addAction(menu, ColumnAction::ClearFilter, model.isFiltered(column),
              [&model, column] { model.clearFilter(column); });
}

void addRowsActions(QMenu& menu, GridHost& grid) {
    GridModel& model = grid.model();
    wt::on(menu.addAction(QStringLiteral("Full Expand")), &QAction::triggered, &menu,
           [&model](bool) { model.expandAll(); });
    wt::on(menu.addAction(QStringLiteral("Full Collapse")), &QAction::triggered, &menu,
           [&model](bool) { model.collapseAll(); });
    menu.addSeparator();
    std::vector<int> columns = model.visibleColumns();
    columns.insert(columns.end(), model.grouping().begin(), model.grouping().end());
    for (int column : columns) {
        QMenu* sub = menu.addMenu(model.columnDef(column).caption);
        sub->setFont(menu.font());
        addColumnActions(*sub, grid, column);
    }
}

}  // namespace grid
