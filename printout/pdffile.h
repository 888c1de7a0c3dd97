#pragma once
// A printout saved as a PDF file that replaces its target only once it is
// complete: a stopped or failed PDF leaves no file behind, and an older file
// of that name as it was.
#include <QByteArray>
#include <QIODevice>
#include <QPdfWriter>
#include <QString>
#include <chrono>

#include "core/replacingfile.h"

namespace printout {

class GridPrintout;

// The chosen path ending in ".pdf": as it is when it ends so (in any case),
// with ".pdf" appended otherwise.
QString pdfPath(const QString& chosen);

// Writes to a file descriptor through a buffer, keeping the system's reason
// for the first write that failed: the PDF writer does not look at what its
// writes return.
class DescriptorOutput : public QIODevice {
  public:
    explicit DescriptorOutput(int descriptor);
    // Empty while every write succeeded.
    const QString& failure() const { return failure_; }
    // Writes what is buffered; false on failure.
    bool flushBuffer();

  protected:
    qint64 writeData(const char* data, qint64 size) override;
    qint64 readData(char*, qint64) override { return -1; }

  private:
    int descriptor_;
    QByteArray buffer_;
    QString failure_;
};

class PdfFile {
  public:
    // Claims the place for pdfPath(chosen) (raising "Cannot create file ..."
    // with the system's reason) and lays the printout's pages out for it:
    // landscape A4. The printout must outlive the file.
    PdfFile(const QString& chosen, GridPrintout& printout);
    // Before the PDF is in its place: the file goes, an older one stays.
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // Paints the next pages within the budget; true once the PDF is in its
    // place. Raises "Cannot write file ..." with the system's reason when
    // the file cannot be written.
    bool step(std::chrono::milliseconds budget);

  private:
    void requireWritten();

    wt::ReplacingFile target_;
    DescriptorOutput output_;
    QPdfWriter writer_;
    GridPrintout& printout_;
};

}  // namespace printout
