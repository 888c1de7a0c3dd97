#include "navigation.h"

#include <algorithm>

namespace grid {

namespace {

bool takesFocus(const GridModel& model, int listedRow) {
    return model.row(listedRow).kind != RowKind::GroupFooter;
}

}  // namespace

int firstRow(const GridModel& model) { return model.rowCount() == 0 ? -1 : 0; }

int rowsAway(const GridModel& model, int rows) {
    const int count = model.rowCount();
    if (count == 0) return -1;
    const int step = rows >= 0 ? 1 : -1;
    int target = std::clamp(model.focusedRow() + rows, 0, count - 1);
    while (target >= 0 && target < count && !takesFocus(model, target)) target += step;
    if (target < 0 || target >= count) {
        target = std::clamp(target, 0, count - 1);
        while (target >= 0 && target < count && !takesFocus(model, target)) target -= step;
    }
    return target >= 0 && target < count ? target : model.focusedRow();
}

// Below an expanded group come its rows, so the last row that takes focus is
// the last record, or the row of a collapsed group that holds it.
int lastRecordRow(GridModel& model) {
    for (;;) {
        int last = model.rowCount() - 1;
        while (last >= 0 && !takesFocus(model, last)) --last;
        if (last < 0 || model.row(last).kind == RowKind::Data) return last;
        model.setExpanded(last, true);
    }
}

}  // namespace grid
