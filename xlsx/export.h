#pragma once
// Export of what a grid lists to an .xlsx workbook of one worksheet: the
// header, every listed row (groups expanded first) and the footer, in the
// grid's colours and fonts, with numbers and dates as native cell values.
#include <QFont>
#include <QString>
#include <functional>

#include "grid/reportinfo.h"

namespace grid {
class GridModel;
struct StyleSheet;
}  // namespace grid

namespace xlsx {

// Told how far the export is while it writes; the window that exports shows
// it. rowsWritten may raise to stop the export, which then leaves no file.
class Progress {
  public:
    virtual ~Progress() = default;
    // Called every so many rows, and once all rows are written.
    virtual void rowsWritten(int rows, int total) = 0;
    // Called once with the last step, which packs the written parts into the
    // file: seconds for a large grid, with nothing to report on the way. A
    // window runs it beside its event loop; it may raise after it to stop.
    virtual void packing(const std::function<void()>& packWorkbook) { packWorkbook(); }
};

// Writes the workbook to workbookPath(chosenPath), replacing an existing
// file only once the new one is complete. The groups of the model are left
// expanded. gridFont is the font of the window that holds the grid, which
// data rows wear. The caller shows the hourglass and keeps the grid still.
// The report's description fills the workbook's properties and page header.
// Raises wt::Error on any failure, or what the progress raised; an existing
// file of that name is then left as it was.
void exportGrid(grid::GridModel& model, const QString& chosenPath, const grid::StyleSheet& sheet,
                const QFont& gridFont, const grid::ReportInfo& report = {},
                Progress* progress = nullptr);

}  // namespace xlsx
