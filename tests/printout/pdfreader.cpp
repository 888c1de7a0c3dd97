/*
 * Runs poppler's pdfinfo and pdftotext as child processes and parses their output into page
 * counts, page sizes, per-page text and word boxes. Each public function calls run once. If run
 * fails, it records a test failure and returns an empty string, so the caller sees no pages
 * instead of the test stopping.
 */
#include "pdfreader.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace pdftest {
namespace {

// Waits up to a minute. A timeout or a nonzero exit code adds a gtest failure with the program's
// error output and yields an empty string.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

PdfInfo pdfInfo(const QString& path) {
    PdfInfo info;
    for (const QString& line : run(PDFINFO_PROGRAM, {path}).split(u'\n')) {
        // "Pages:" is six characters long, so mid(6) leaves only the number: "Pages:          3"
        // gives 3.
        if (line.startsWith(u"Pages:")) info.pages = line.mid(6).trimmed().toInt();
        if (line.startsWith(u"Page size:")) info.pageSize = line.mid(10).trimmed();
    }
    return info;
}

QStringList pageTexts(const QString& path) {
    QStringList pages =
        run(PDFTOTEXT_PROGRAM, {"-layout", "-enc", "UTF-8", path, "-"}).split(u'\f');
    // The form feed that ends the last page leaves an empty piece after the split, and that piece
    // is dropped here.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    for (QString& page : pages) {
        QStringList lines;
        for (const QString& line : page.split(u'\n'))
            if (!line.trimmed().isEmpty()) lines << line.simplified();
        page = lines.join(u'\n');
    }
    return pages;
}

std::vector<std::vector<Word>> pageWords(const QString& path) {
    const QString html = run(PDFTOTEXT_PROGRAM, {"-bbox", "-enc", "UTF-8", path, "-"});
    static const QRegularExpression pageTag("<page[ >]");
    static const QRegularExpression wordTag(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<std::vector<Word>> pages;
    // Splitting on the page tags leaves the markup before the first page as element zero, which
    // mid(1) skips. Each later piece holds one page's words.
    for (const QString& page : html.split(pageTag).mid(1)) {
        std::vector<Word>& words = pages.emplace_back();
        for (auto match = wordTag.globalMatch(page); match.hasNext();) {
            const QRegularExpressionMatch word = match.next();
            const QPointF from(word.captured(1).toDouble(), word.captured(2).toDouble());
            const QPointF to(word.captured(3).toDouble(), word.captured(4).toDouble());
            words.push_back(
                {QTextDocumentFragment::fromHtml(word.captured(5)).toPlainText(), {from, to}});
        }
    }
    return pages;
}

}  // namespace pdftest
