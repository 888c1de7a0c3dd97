#pragma once
// A one-sheet workbook over libxlsxwriter. Rows are written in order (the
// sheet streams them to disk to keep memory flat), every failure of the
// library is raised as wt::Error.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <map>
#include <memory>

#include "core/errors.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace xlsx {

// Written data did not reach the file; the message is the reason.
class WriteFailure : public wt::Error {
  public:
    using wt::Error::Error;
};

// How a cell looks; unset parts (invalid colours, empty font) take the
// spreadsheet program's defaults.
struct CellLook {
    QColor background{};
    QColor text{};
    QString fontName{};
    double fontPoints = 0;
    bool bold = false;
    QString numberFormat{};   // empty: General
    bool alignRight = false;  // numbers stand at the right also when written as text

    QString key() const;
};

// What the workbook says about itself (File > Properties).
struct DocumentProperties {
    QString title;
    QString subject;
    QString author;
    QString company;
    QString comments;
    QDateTime created;
};

// The printed page header: left, centre and right, as plain texts.
struct PageHeader {
    QString left;
    QString center;
    QString right;
};

// A look registered with a workbook, to be given to its cell writes.
class CellFormat {
  public:
    CellFormat() = default;

  private:
    friend class Workbook;
    explicit CellFormat(lxw_format* format) : format_(format) {}
    lxw_format* format_ = nullptr;
};

class Workbook {
  public:
    // The file is written by close(); temporaryFolder takes the library's
    // own temporary files.
    Workbook(const QString& file, const QString& sheetName, const QString& temporaryFolder);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    void setProperties(const DocumentProperties& properties);
    // Landscape A4, every column on one page wide, the first row repeated on
    // each page, the page header given (the left part bold; a right part
    // too long for the format is cut) and "Page x of y" below.
    void setPrintLayout(const PageHeader& header);
    void setColumnWidth(int column, int pixels);
    void freezeRows(int rows);
    // The fold buttons stand at the row above a block of deeper rows (the
    // group row), not below it (where the group footer stays visible).
    void foldBelowGroupRows();
    // Begins a row at an outline level, before its cells are written; raises
    // WriteFailure when the rows written so far did not reach the disk.
    void startRow(int row, int level);

    // The same look gives the same format.
    CellFormat format(const CellLook& look);

    void writeText(int row, int column, const QString& text, CellFormat format);
    // NaN and the infinities, which a cell cannot hold, are written as text.
    void writeNumber(int row, int column, double value, CellFormat format);
    // Dates outside the spreadsheet's calendar (before 1900, after 9999) are
    // written as text.
    void writeDate(int row, int column, const QDate& date, CellFormat format);
    void writeDateTime(int row, int column, const QDateTime& moment, CellFormat format);
    void writeBoolean(int row, int column, bool value, CellFormat format);
    // A formula with the value it computes stored along, for readers that
    // do not calculate.
    void writeFormula(int row, int column, const QString& formula, double value, CellFormat format);
    // An empty cell that still wears its format (the row's background).
    void writeBlank(int row, int column, CellFormat format);

    // Writes the file and reads it back; raises WriteFailure when it is not whole.
    void close();

  private:
    void writeMoment(int row, int column, const QDate& date, const QTime& time,
                     const QString& timeForm, CellFormat format);
    void failOnStreamedRowError() const;
    void check(int result, int row, int column) const;

    QString file_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::map<QString, lxw_format*> formats_;
};

// "=SUBTOTAL(9,E3:E9)": the sum of the numbers of a column's rows (0-based,
// inclusive) that leaves out other SUBTOTAL results, so nested group sums are
// not counted twice, and counts rows folded away.
QString subtotalFormula(int column, int firstRow, int lastRow);

// "=4.9735+SUBTOTAL(9,G1)": a fixed number that SUBTOTAL formulas over its
// column leave out as they leave out each other (any cell whose formula calls
// SUBTOTAL). The header cell it adds holds text, which adds nothing.
QString numberLeftOutBySubtotals(double value, int column);

// The reason libxlsxwriter gives for one of its error codes.
QString libraryReason(int result);

}  // namespace xlsx
