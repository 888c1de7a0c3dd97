#include "printing.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>

#include "core/dialogs.h"
#include "core/dispatch.h"
#include "core/errors.h"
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

void PdfSaving::start(const PrintSource& source, const QString& chosenPath,
                      const WorkStatus& status, QWidget& window) {
    new PdfSaving(source, chosenPath, status, window);
}

PdfSaving::PdfSaving(const PrintSource& source, const QString& chosenPath, const WorkStatus& status,
                     QWidget& window)
    : QObject(&window),
      printout_(source.model, source.sheet, source.font, source.report,
                QDateTime::currentDateTime()),
      file_(std::make_unique<printout::PdfFile>(chosenPath, printout_)),
      text_(status.text),
      bar_(status.bar),
      stop_(status.stop),
      escape_(QKeySequence(Qt::Key_Escape), &window) {
    for (QWidget* widget : status.stilled)
        if (widget->isEnabled()) {
            widget->setEnabled(false);
            stilled_.emplace_back(widget);
        }
    bar_->setRange(0, std::max(1, printout_.rowCount()));
    bar_->reset();
    showProgress();
    for (QWidget* shown : std::initializer_list<QWidget*>{text_, bar_, stop_}) shown->show();
    wt::on(stop_.data(), &QPushButton::clicked, this, [this](bool) { stop(); });
    wt::on(&escape_, &QShortcut::activated, this, [this] { stop(); });
    wt::on(&timer_, &QTimer::timeout, this, [this](auto...) { advance(); });
    window.installEventFilter(this);
    timer_.start(0);
}

void PdfSaving::advance() {
    bool done = false;
    try {
        done = file_->step(slice);
    } catch (...) {
        finish();
        throw;
    }
    if (!done) return showProgress();
    finish();
    wt::dialogs().information(u"OK"_s);
}

void PdfSaving::showProgress() {
    text_->setText(
        u"Printing: %L1 of %L2 rows"_s.arg(printout_.rowsPainted()).arg(printout_.rowCount()));
    bar_->setValue(printout_.rowsPainted());
}

void PdfSaving::stop() {
    finish();
    throw wt::Error(u"Saving as PDF was stopped."_s);
}

// The file goes unless it was put in place; the window is as before. Once.
void PdfSaving::finish() {
    if (!file_) return;
    timer_.stop();
    escape_.setEnabled(false);
    file_.reset();
    printout_.abandon();
    if (stop_) QObject::disconnect(stop_, nullptr, this, nullptr);
    for (QWidget* hidden : std::initializer_list<QWidget*>{text_, bar_, stop_})
        if (hidden) hidden->hide();
    if (text_) text_->clear();
    for (const QPointer<QWidget>& widget : stilled_)
        if (widget) widget->setEnabled(true);
    deleteLater();
}

bool PdfSaving::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) finish();
    return QObject::eventFilter(watched, event);
}

}  // namespace aging
