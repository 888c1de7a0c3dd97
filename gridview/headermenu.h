#pragma once
// The header menu: what a column offers by a right click on its header or
// its group-by box item, and from the rows by the Menu key or Shift+F10,
// with the filter box's and the navigator's actions after the columns, so
// that every grid action has a keyboard way (docs/grid.md).
#include <QString>

class QMenu;
class QWidget;

namespace grid {

class GridHost;

enum class ColumnAction {
    GroupBy,
    RemoveFromGrouping,
    SortAscending,
    SortDescending,
    ClearSorting,
    BestFit,
    FilterByValues,
    ClearFilter,
    MoveLeft,
    MoveRight,
};

QString columnActionText(ColumnAction action);

// A pop-up menu in the grid's font, deleted when it closes.
QMenu* newGridMenu(GridHost& grid, QWidget* parent);
// Adds the actions on one column (index into the definitions); those that
// would change nothing are disabled.
void addColumnActions(QMenu& menu, GridHost& grid, int column);
// The rows' menu: expanding and collapsing every group, a submenu of the
// column actions for each column, shown ones in their order, then the
// grouped ones; last the filter box's and the navigator's actions.
void addRowsActions(QMenu& menu, GridHost& grid);

}  // namespace grid
