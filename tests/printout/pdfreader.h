#pragma once
// A PDF read back by poppler's tools, as a person or a program reading the
// printed report would: its pages' text in their layout, the boxes of its
// words, and its page count and size.
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace pdftest {

struct PdfInfo {
    int pages = 0;
    QString pageSize;  // as pdfinfo says it: "841.89 x 595.276 pts (A4)"
};
PdfInfo pdfInfo(const QString& path);

// Each page's text (pdftotext -layout), every run of blanks made one.
QStringList pageTexts(const QString& path);

struct Word {
    QString text;
    QRectF box;  // in points
};
// The words of each page with their boxes (pdftotext -bbox).
std::vector<std::vector<Word>> pageWords(const QString& path);

}  // namespace pdftest
