/*
 * Runs a Python interpreter and scripts, whose paths are fixed at build time, as child processes
 * that read or recalculate a workbook, and parses what they print as JSON. The other helpers pick
 * cells, rows and counts out of that JSON. A failing child fails the test with its standard error,
 * but the caller still gets whatever JSON was printed. Invalid output yields an empty object.
 */
#include "workbookreader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QProcess>

namespace xlsxtest {

QJsonObject readWorkbook(const QString& path) {
    QProcess reader;
    reader.start(QStringLiteral(XLSX_READER_PYTHON), {QStringLiteral(XLSX_READER_SCRIPT), path});
    // A minute at most; on timeout the expectation below fails and whatever output came so far is
    // still parsed.
    const bool finished = reader.waitForFinished(60000);
    const QByteArray output = reader.readAllStandardOutput();
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void, and this one returns the JSON.
    EXPECT_TRUE(finished && reader.exitCode() == 0) << reader.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(output).object();
}

QJsonObject recalculateWorkbook(const QString& path, const std::vector<CellChange>& changes) {
    QStringList arguments{QStringLiteral(XLSX_RECALCULATE_SCRIPT), path};
    // Each change becomes one "row,column,delta" argument; 17 significant digits let a double
    // round-trip exactly, so 0.1 is passed as 0.10000000000000001.
    for (const CellChange& change : changes)
        arguments << QStringLiteral("%1,%2,%3")
                         .arg(change.row)
                         .arg(change.column)
                         .arg(change.delta, 0, 'g', 17);
    QProcess office;
    office.start(QStringLiteral(XLSX_READER_PYTHON), arguments);
    // Three minutes, three times the read's limit, since recalculation takes longer.
    const bool finished = office.waitForFinished(180000);
    const QByteArray output = office.readAllStandardOutput();
    EXPECT_TRUE(finished && office.exitCode() == 0) << office.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(output).object();
}

QJsonObject cellAt(const QJsonObject& book, int row, int column) {
    // A missing row or column yields an empty object, not a crash.
    return book[u"rows"][row][u"cells"][column].toObject();
}

QStringList rowValues(const QJsonObject& book, int row) {
    QStringList values;
    const QJsonArray cells = book[u"rows"][row][u"cells"].toArray();
    for (const QJsonValue& cell : cells) {
        const QJsonValue value = cell.toObject()[u"value"];
        // Fifteen significant digits hide binary noise, so 0.1+0.2 reads "0.3" and a stored 3.0
        // reads "3".
        values << (value.isDouble() ? QString::number(value.toDouble(), 'g', 15)
                                    : value.toVariant().toString());
    }
    return values;
}

void copyWithPartCutShort(const QString& from, const QString& to, const QString& part) {
    // Copies every entry in order, recompressed, cutting the last 40 bytes only from the entry
    // named exactly like part. A shorter entry becomes empty, and an unmatched name copies the zip
    // unchanged.
    static const char* const program = R"(
import sys, zipfile
source, target, cut = sys.argv[1:4]
with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as new:
    for item in old.infolist():
        data = old.read(item.filename)
        new.writestr(item.filename, data[:-40] if item.filename == cut else data)
)";
    QProcess python;
    // With -c, sys.argv[0] is "-c", so argv[1:4] are from, to and part.
    python.start(QStringLiteral(XLSX_READER_PYTHON), {"-c", program, from, to, part});
    // ASSERT here only returns from this helper, not from the calling test.
    ASSERT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0)
        << python.readAllStandardError().toStdString();
}

int rowCount(const QJsonObject& book) { return int(book[u"rows"].toArray().size()); }

QStringList filesIn(const QString& folder) {
    // Sorted by name so that lists compare in a fixed order; "." and ".." are excluded because
    // only files are asked for.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace xlsxtest
