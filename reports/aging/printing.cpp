#include "printing.h"

#include <QDateTime>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "core/dialogs.h"
#include "core/dispatch.h"
#include "ui/windowstyle.h"

using namespace Qt::Literals::StringLiterals;

namespace aging {
namespace {

class BusyCursor {
  public:
    explicit BusyCursor(QWidget& window) : window_(window) { window_.setCursor(Qt::BusyCursor); }
    ~BusyCursor() { window_.unsetCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    QWidget& window_;
};

// Qt's preview paints every page before it shows one, and nothing stops it:
// past this many (some four thousand rows) the user is asked first.
constexpr int pagesPreviewedWithoutAsking = 100;

// Long enough to paint a few pages, short enough that the window answers
// at once and a stop is taken well within a second.
constexpr std::chrono::milliseconds slice(40);

}  // namespace

// Qt's preview asks for every page at once, and again for the printer.
void showPrintPreview(const PrintSource& source, QWidget& window) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(printout::defaultPageLayout());
    printer.setDocName(source.report.title);
    printer.setCreator(u"wTalvor"_s);
    const int pages = printout::GridPrintout(source.model, source.sheet, source.font, source.report,
                                             QDateTime::currentDateTime())
                          .pageCountOn(printer);
    if (pages > pagesPreviewedWithoutAsking &&
        !wt::dialogs().confirm(
            u"The report fills %L1 pages. The print preview paints them all before it shows one, "
            u"and cannot be stopped meanwhile; Save as PDF shows how far it is and can be "
            u"stopped. Show the print preview?"_s.arg(pages)))
        return;
    QPrintPreviewDialog preview(&printer, &window);
    // Room for a landscape page, within the screen's work area.
    wt::applyWindowDefaults(preview, u"Print preview"_s, QSize(1100, 750));
    wt::on(&preview, &QPrintPreviewDialog::paintRequested, &preview,
           [&source, &preview](QPrinter* target) {
               // Every page is painted before one shows: the preview says it is busy.
               const BusyCursor busy(preview);
               printout::GridPrintout printout(source.model, source.sheet, source.font,
                                               source.report, QDateTime::currentDateTime());
               printout.paintAll(*target);
           });
    wt::dialogs().showModal(preview);
}

PdfSaving::PdfSaving(const PrintSource& source, const QString& chosenPath)
    : printout_(source.model, source.sheet, source.font, source.report,
                QDateTime::currentDateTime()),
      file_(std::make_unique<printout::PdfFile>(chosenPath, printout_)) {}

// The file goes unless it was put in place.
PdfSaving::~PdfSaving() {
    file_.reset();
    printout_.abandon();
}

bool PdfSaving::step() { return file_->step(slice); }

}  // namespace aging
