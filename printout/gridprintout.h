#pragma once
// The grid as shown, on paper: what a grid model lists, laid out on the pages
// of a paged device (a printer, a PDF) and painted a slice at a time, so that
// a window keeps its events running between slices and can stop there.
//
// The shown columns keep their order and relative widths, fitted to the
// page's width. Numbers and dates are never cut: their columns are made as
// wide as their widest value or sum, and the type shrinks (down to a floor)
// until they fit; texts take what is left and end in an ellipsis where too
// long. Every page has a header (title, company, parameters, the filter and
// grouping in words), the column headers, and a footer (the user, when it
// was printed, "page N of M"). Rows print as listed: group rows and group
// footers, a collapsed group as its group row and footer; the footer's sums
// follow the last row.
#include <QDateTime>
#include <QFont>
#include <QMetaObject>
#include <QPageLayout>
#include <QPainter>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "grid/reportinfo.h"
#include "grid/style.h"

class QPagedPaintDevice;

namespace grid {
class GridModel;
}  // namespace grid

namespace printout {

// Landscape A4 with margins of 10 mm, as the workbook prints.
QPageLayout defaultPageLayout();

class GridPrintout {
  public:
    // Prints the model as it lists its rows when begun; the model and the
    // sheet must outlive the printout. A change of the model's rows or
    // columns before the last page is painted fails the printout.
    GridPrintout(const grid::GridModel& model, const grid::StyleSheet& sheet, const QFont& gridFont,
                 grid::ReportInfo report, QDateTime printedAt);
    ~GridPrintout();
    GridPrintout(const GridPrintout&) = delete;
    GridPrintout& operator=(const GridPrintout&) = delete;

    // Lays the pages out for the device's page layout and starts painting on
    // it. Raises wt::Error when the device cannot be painted on.
    void begin(QPagedPaintDevice& device);
    // Paints pages until the budget is spent, at least one; true once every
    // page is painted and the device finished.
    bool step(std::chrono::milliseconds budget);
    // begin() and every page at once.
    void paintAll(QPagedPaintDevice& device);
    // Ends the painting where it is, when the device is to go before the
    // last page is painted.
    void abandon();

    const grid::ReportInfo& report() const { return report_; }
    // The pages it would fill on the device, laid out but not painted.
    int pageCountOn(QPagedPaintDevice& device) const;
    int pageCount() const;
    // Listed rows painted so far, of rowCount().
    int rowsPainted() const;
    int rowCount() const;

    // The pages as laid out for one device: fonts, columns, heights.
    struct Layout;

  private:
    std::unique_ptr<Layout> layOut(QPagedPaintDevice& device) const;
    void requireUnchanged() const;
    void paintPage(int page);
    void paintPageHeader();
    void paintPageFooter(int page);
    double paintColumnHeaders(double top);
    // Where a painted row's band starts, and whether it has cells.
    struct RowBand {
        double left = 0;
        bool cells = false;
    };
    RowBand paintLine(int line, double top);
    RowBand paintDataRow(int listed, double top);
    RowBand paintGroupRow(int listed, double top);
    RowBand paintSumsRow(int level, double top, const std::vector<QString>& sums);
    void paintRowLines(double top, const std::vector<RowBand>& bands);
    void paintIndent(int levels, double top);

    const grid::GridModel& model_;
    const grid::StyleSheet& sheet_;
    QFont gridFont_;
    grid::ReportInfo report_;
    QDateTime printedAt_;
    std::unique_ptr<Layout> layout_;
    QPainter painter_;
    QPagedPaintDevice* device_ = nullptr;
    int nextPage_ = 0;
    std::uint64_t generation_ = 0;
    bool changed_ = false;
    std::vector<QMetaObject::Connection> watches_;
};

}  // namespace printout
