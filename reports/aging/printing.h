#pragma once
// The aging window's Print and Save as PDF of its grid as shown: Qt's print
// preview, and the PDF written a slice of pages at a time while the window
// is busy and its status line says how far it is; Stop or Escape, taken
// between slices, ends it without a file.
#include <QFont>
#include <QString>
#include <memory>

#include "grid/reportinfo.h"
#include "printout/gridprintout.h"
#include "printout/pdffile.h"

class QWidget;

namespace grid {
class GridModel;
struct StyleSheet;
}  // namespace grid

namespace aging {

// What a printout of the window's grid is made from.
struct PrintSource {
    const grid::GridModel& model;
    const grid::StyleSheet& sheet;
    QFont font;
    grid::ReportInfo report;
};

// Qt's print preview of the grid, landscape A4 unless its page setup says
// otherwise, shown modally through wt::dialogs(); its Print button prints on
// the printer chosen there.
void showPrintPreview(const PrintSource& source, QWidget& window);

// A PDF of the grid as shown, written a slice of pages at a time: the window
// that saves it calls step() from its event loop (wt::Steps) while it is
// busy, so that the grid stays as it is printed. Dropped before it is done,
// it leaves no file and an older one of that name as it was.
class PdfSaving {
  public:
    // Claims the file, raising "Cannot create file ..." before anything shows.
    PdfSaving(const PrintSource& source, const QString& chosenPath);
    ~PdfSaving();
    PdfSaving(const PdfSaving&) = delete;
    PdfSaving& operator=(const PdfSaving&) = delete;

    // Paints for a few tens of milliseconds; true once the PDF is in place.
    bool step();
    int rowsPainted() const { return printout_.rowsPainted(); }
    int rowCount() const { return printout_.rowCount(); }

  private:
    printout::GridPrintout printout_;
    std::unique_ptr<printout::PdfFile> file_;
};

}  // namespace aging
