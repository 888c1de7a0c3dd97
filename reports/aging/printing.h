#pragma once
// The aging window's Print and Save as PDF of its grid as shown: Qt's print
// preview, and the PDF written a slice of pages at a time from a zero-time
// timer while the window's status line says how far it is, and Stop or
// Escape, taken between slices, ends it without a file.
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <memory>
#include <vector>

#include "grid/reportinfo.h"
#include "printout/gridprintout.h"
#include "printout/pdffile.h"

class QLabel;
class QProgressBar;
class QPushButton;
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

// The window's status line, and the widgets that take no input while the
// PDF is written, so that the grid stays as it is printed.
struct WorkStatus {
    QLabel* text;
    QProgressBar* bar;
    QPushButton* stop;
    std::vector<QWidget*> stilled;
};

class PdfSaving : public QObject {
  public:
    // Claims the file (raising "Cannot create file ..." before anything
    // shows) and starts writing; it ends by itself, with "OK" once the PDF
    // is in place, or with the error that ended it.
    static void start(const PrintSource& source, const QString& chosenPath,
                      const WorkStatus& status, QWidget& window);

  protected:
    // The window's close stops it, leaving no file.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    PdfSaving(const PrintSource& source, const QString& chosenPath, const WorkStatus& status,
              QWidget& window);
    void advance();
    void stop();
    void finish();
    void showProgress();

    printout::GridPrintout printout_;
    std::unique_ptr<printout::PdfFile> file_;
    QPointer<QLabel> text_;
    QPointer<QProgressBar> bar_;
    QPointer<QPushButton> stop_;
    std::vector<QPointer<QWidget>> stilled_;  // those it disabled
    QTimer timer_;
    QShortcut escape_;
};

}  // namespace aging
