#pragma once
// The grid as screen readers and test tools read it through Qt's
// accessibility: the rows as a table (column headers by caption, each cell's
// text as shown, group rows as expandable rows with their caption, group
// footers with their sums), the filter row's editors named after their
// columns, and the footer's sums. Cells are made when a reader asks for
// them and dropped when the listing changes, so a million listed rows cost
// nothing until they are read.

class QAccessibleInterface;
class QWidget;

namespace grid {

class GridHost;

// Installs the factory that serves the grid's parts; once, however often
// called.
void installGridAccessibility();

// The table's children: the filter row, the footer, then the column headers
// and the cells row by row (a group row's caption and state in its first
// cell, the others empty), then the cells of the group footers, which are
// no rows of the table: its rows count what a reader walks through.
inline constexpr int accessibleFilterRowIndex = 0;
inline constexpr int accessibleFooterIndex = 1;
inline constexpr int accessibleHeadersIndex = 2;
// The cell of a listed row that stands for the focus: the current cell,
// which Left and Right move also where whole rows are selected; a group
// row's first.
int accessibleFocusVisual(const GridHost& grid, int listedRow);
// The current cell of the rows as readers are told it: in a row, a group
// footer or the footer; null while nothing is listed.
QAccessibleInterface* accessibleCurrentCell(QWidget& rows);

}  // namespace grid
