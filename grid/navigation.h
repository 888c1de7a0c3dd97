#pragma once
// Where the navigator's buttons and the keys move the focus, computed from the
// model alone so the widget and the tests run the same rules. Each gives a
// listed row, or -1 when nothing is listed.
#include "gridmodel.h"

namespace grid {

// First, Ctrl+Home.
int firstRow(const GridModel& model);
// Prior, Next, Page Up, Page Down: that many listed rows from the focus. A
// group footer takes no focus: the move goes on past it, and back from the
// end of the rows.
int rowsAway(const GridModel& model, int rows);
// Last, Ctrl+End: the last record in listed order. The groups that hold it
// are expanded first, so that the record itself takes the focus.
int lastRecordRow(GridModel& model);

}  // namespace grid
