/*
 * Saves a printout as a PDF through a chain built in the constructor: the replacing target's
 * descriptor feeds a buffered DescriptorOutput, the QPdfWriter writes into that output, and the
 * printout is begun on the writer. Each step paints pages and then turns any failed write into the
 * target's write failure. After the last page it flushes the buffer, checks once more and commits
 * the target. The destructor body abandons the printout before the writer and output members are
 * destroyed.
 */
#include "printout/pdffile.h"

#include <unistd.h>

#include <cerrno>

#include "printout/gridprintout.h"

namespace printout {
namespace {

// Enough for text placed to a hundredth of a millimetre, and small numbers
// in the file.
constexpr int pdfResolution = 600;
// The writer hands over a few bytes at a time.
constexpr qsizetype bufferSize = 1 << 16;

// The writer is built from the output inside the member initializer list, where no statement can
// run, so the output is opened here and returned to fit in that list.
DescriptorOutput& opened(DescriptorOutput& output) {
    output.open(QIODevice::WriteOnly);
    return output;
}

}  // namespace

QString pdfPath(const QString& chosen) {
    return chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
               ? chosen
               : chosen + QStringLiteral(".pdf");
}

DescriptorOutput::DescriptorOutput(int descriptor) : descriptor_(descriptor) {
    buffer_.reserve(bufferSize);
}

// Once a write has failed, every later write fails too. Otherwise data is buffered and written out
// at 64 KiB or more: for example, 4096-byte writes stay buffered until the sixteenth reaches
// 65536.
qint64 DescriptorOutput::writeData(const char* data, qint64 size) {
    if (!failure_.isEmpty()) return -1;
    buffer_.append(data, qsizetype(size));
    if (buffer_.size() >= bufferSize && !flushBuffer()) return -1;
    return size;
}

// Short writes continue from where they stopped, and writes cut short by a signal (EINTR) are
// retried. The buffer is cleared either way, so the bytes that failed are dropped.
bool DescriptorOutput::flushBuffer() {
    qsizetype written = 0;
    while (failure_.isEmpty() && written < buffer_.size()) {
        const ssize_t count =
            ::write(descriptor_, buffer_.constData() + written, size_t(buffer_.size() - written));
        if (count >= 0)
            written += count;
        else if (errno != EINTR)
            failure_ = wt::systemReason(errno);
    }
    buffer_.clear();
    return failure_.isEmpty();
}

// Members initialize in their declared order: the target exists before its descriptor is taken,
// and the output is open before the writer is built on it.
PdfFile::PdfFile(const QString& chosen, GridPrintout& printout)
    : target_(pdfPath(chosen)),
      output_(target_.descriptor()),
      writer_(&opened(output_)),
      printout_(printout) {
    writer_.setPageLayout(defaultPageLayout());
    writer_.setResolution(pdfResolution);
    writer_.setTitle(printout.report().title);
    writer_.setCreator(QStringLiteral("wTalvor"));
    printout_.begin(writer_);
}

PdfFile::~PdfFile() { printout_.abandon(); }

bool PdfFile::step(std::chrono::milliseconds budget) {
    const bool done = printout_.step(budget);
    requireWritten();
    if (!done) return false;
    // The last bytes are still buffered until this flush, and the check after it stops a failed
    // tail from being committed.
    output_.flushBuffer();
    requireWritten();
    target_.commit();
    return true;
}

// A full disk or the file-size limit: the first failed write's reason.
void PdfFile::requireWritten() {
    if (!output_.failure().isEmpty()) target_.failWrite(output_.failure());
}

}  // namespace printout
