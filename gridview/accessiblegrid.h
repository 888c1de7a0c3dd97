#pragma once
// The grid as screen readers and test tools read it through Qt's
// accessibility: the rows as a table (column headers by caption, each cell's
// text as shown, group rows as expandable rows with their caption, group
// footers with their sums), the filter row's editors named after their
// columns, and the footer's sums. Cells are made when a reader asks for
// them and dropped when the listing changes, so a million listed rows cost
// nothing until they are read.

namespace grid {

class GridHost;

// Installs the factory that serves the grid's parts; once, however often
// called.
void installGridAccessibility();

// The table's children: the filter row, the footer, then the column headers
// and the cells row by row (a group row's caption and state in its first
// cell, the others empty).
inline constexpr int accessibleFilterRowIndex = 0;
inline constexpr int accessibleFooterIndex = 1;
inline constexpr int accessibleHeadersIndex = 2;
inline int accessibleCellIndex(int columns, int listedRow, int visual) {
    return accessibleHeadersIndex + columns * (listedRow + 1) + visual;
}
// The cell of a listed row that stands for the focus, as Qt's item views
// show it: the focused column's, or the first where the whole row is
// selected or the row is a group row.
int accessibleFocusVisual(const GridHost& grid, int listedRow);

}  // namespace grid
