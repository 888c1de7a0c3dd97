#pragma once
// Export of what a grid lists to an .xlsx workbook of one worksheet: the
// header, every listed row (groups expanded first) and the footer, in the
// grid's colours and fonts, with numbers and dates as native cell values.
#include <QFont>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "grid/reportinfo.h"

namespace grid {
class GridModel;
struct StyleSheet;
}  // namespace grid

namespace xlsx {

// An export taken apart for a window that must not wait: the rows, which
// read the model, are written in slices from the window's event loop; the
// packing of the workbook, which touches nothing of the model, runs where it
// does not hold the window up; then the workbook is put in place. Dropped
// before that at any point, it leaves no file and an existing file of that
// name as it was.
class GridExport {
  public:
    // Expands the groups of the model (collapsed groups are written too, and
    // stay expanded as the grid shows them), checks that the sheet can hold
    // the rows and creates the temporary file; raises wt::Error when it
    // cannot. gridFont is the font of the window that holds the grid, which
    // data rows wear. The caller keeps the model still until the rows are
    // written.
    GridExport(grid::GridModel& model, const QString& chosenPath, const grid::StyleSheet& sheet,
               const QFont& gridFont, const grid::ReportInfo& report = {});
    ~GridExport();
    GridExport(const GridExport&) = delete;
    GridExport& operator=(const GridExport&) = delete;

    // Writes rows for about so long (the header first, the footer after the
    // last row); true once all are written.
    bool writeRows(std::chrono::milliseconds slice);
    int rowsWritten() const;
    int rowCount() const;
    // The workbook as the user is told about it: absolute, with ".xlsx".
    QString displayPath() const;

    // Once all rows are written: packs the workbook into its temporary file,
    // on any thread. It owns what it packs: run after the export was
    // dropped, it still deletes its temporary file when done. Raises
    // wt::Error on a failed write.
    std::function<void()> packing();
    // Puts the packed workbook in place of the target.
    void commit();

  private:
    struct Parts;
    std::shared_ptr<Parts> parts_;
};

// The whole export at once, for callers that may wait (tests, benchmarks).
void exportGrid(grid::GridModel& model, const QString& chosenPath, const grid::StyleSheet& sheet,
                const QFont& gridFont, const grid::ReportInfo& report = {});

}  // namespace xlsx
