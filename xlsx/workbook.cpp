/*
 * Writes one worksheet of an .xlsx workbook through libxlsxwriter, streaming rows to a temporary
 * file in constant-memory mode so memory stays flat for any row count. The caller builds a
 * Workbook, sets its properties and print layout, gets cell formats from format(), then for each
 * row calls startRow before writing that row's cells, and finally calls close. Cell formats are
 * cached by the text key of their look, so equal looks share one library format. Every library
 * call goes through check, which throws wt::Error with one-based row and column. Failed writes
 * surface as WriteFailure, from startRow or close.
 */
#include "xlsx/workbook.h"

#include <xlsxwriter.h>

#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "core/errors.h"
#include "core/replacingfile.h"
#include "grid/format.h"
#include "xlsx/wholeness.h"

namespace xlsx {
namespace {

// QColor::rgb is 0xAARRGGBB and the mask drops the alpha, so opaque black (0xFF000000) becomes 0
// and is then replaced by the library's black code.
lxw_color_t libraryColor(const QColor& color) {
    const lxw_color_t rgb = color.rgb() & LXW_COLOR_MASK;
    // The library reads 0 as "no colour"; black has its own code.
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : rgb;
}

// An invalid colour yields an empty key part, so all looks without that colour share a key; a
// valid one yields its "#rrggbb" name.
QString colorKey(const QColor& color) { return color.isValid() ? color.name() : QString(); }

// Milliseconds go into fractional seconds: 14:30:05.250 gives second 5.25.
lxw_datetime libraryDateTime(const QDate& date, const QTime& time) {
    return lxw_datetime{date.year(), date.month(),  date.day(),
                        time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

// The 1900 date system of the spreadsheet has no earlier days.
bool inSpreadsheetCalendar(const QDate& date) {
    // Dates after 9999-12-31 are outside the calendar too and are written as text.
    return date >= QDate(1900, 1, 1) && date <= QDate(9999, 12, 31);
}

// Only the parts the look gives are set: an invalid colour, an empty font name, zero points or an
// empty number format leave the library's defaults.
void applyLook(lxw_format* format, const CellLook& look) {
    if (look.background.isValid()) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, libraryColor(look.background));
    }
    if (look.text.isValid()) format_set_font_color(format, libraryColor(look.text));
    if (!look.fontName.isEmpty()) format_set_font_name(format, look.fontName.toUtf8().constData());
    if (look.fontPoints > 0) format_set_font_size(format, look.fontPoints);
    if (look.bold) format_set_bold(format);
    if (!look.numberFormat.isEmpty()) {
        format_set_num_format(format, look.numberFormat.toUtf8().constData());
    }
    if (look.alignRight) format_set_align(format, LXW_ALIGN_RIGHT);
}

// "&" starts a code in a page header; a literal one is doubled.
QByteArray headerText(const QString& text) {
    // "R&D" becomes "R&&D".
    return QString(text).replace(u'&', QStringLiteral("&&")).toUtf8();
}

// The spreadsheet takes at most 255 characters of header, codes included;
// a longer right part is cut, never inside a character or a doubled "&".
QByteArray pageHeader(const PageHeader& texts) {
    // The left part is bold in the current font, the centre part plain; only the right part is
    // cut. The length is counted in UTF-8 bytes.
    const QByteArray start =
        "&L&\"-,Bold\"" + headerText(texts.left) + "&C" + headerText(texts.center) + "&R";
    QString cut = texts.right;
    QByteArray header = start + headerText(cut);
    while (header.size() > LXW_HEADER_FOOTER_MAX) {
        // Chops one UTF-16 unit, or a whole surrogate pair. Each pass doubles "&" again from the
        // cut text, so a doubled one is never split.
        cut.chop(cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
        header = start + headerText(cut);
    }
    return header;
}

// The errno values that mean the disk took less than was written; close prefers them over the
// wholeness check's message.
bool isWriteFailure(int errorNumber) {
    return errorNumber == ENOSPC || errorNumber == EFBIG || errorNumber == EDQUOT ||
           errorNumber == EIO;
}

}  // namespace

QString libraryReason(int result) {
    return QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(result)));
}

// Column and rows are zero-based: column 2, rows 1 to 10 give "=SUBTOTAL(9,C2:C11)". Function 9
// sums, and SUBTOTAL skips cells that hold a SUBTOTAL themselves, so nested group sums are not
// counted twice.
QString subtotalFormula(int column, int firstRow, int lastRow) {
    char range[LXW_MAX_CELL_RANGE_LENGTH];
    lxw_rowcol_to_range(range, lxw_row_t(firstRow), lxw_col_t(column), lxw_row_t(lastRow),
                        lxw_col_t(column));
    return QStringLiteral("=SUBTOTAL(9,%1)").arg(QLatin1StringView(range));
}

// Column 1, value 12.5 gives "=12.5+SUBTOTAL(9,B1)": the header cell holds text and adds nothing,
// but the SUBTOTAL makes enclosing sums skip this cell. Seventeen significant digits carry the
// double exactly.
QString numberLeftOutBySubtotals(double value, int column) {
    char header[LXW_MAX_CELL_NAME_LENGTH];
    lxw_rowcol_to_cell(header, 0, lxw_col_t(column));
    return QStringLiteral("=%1+SUBTOTAL(9,%2)")
        .arg(QString::number(value, 'g', 17), QLatin1StringView(header));
}

// All seven fields take part, joined with "|", so looks that differ in any of them get separate
// formats.
QString CellLook::key() const {
    return QStringList{colorKey(background),
                       colorKey(text),
                       fontName,
                       QString::number(fontPoints),
                       bold ? QStringLiteral("b") : QString(),
                       numberFormat,
                       alignRight ? QStringLiteral("r") : QString()}
        .join(u'|');
}

Workbook::Workbook(const QString& file, const QString& sheetName, const QString& temporaryFolder)
    : file_(file) {
    const QByteArray folder = QFile::encodeName(temporaryFolder);
    lxw_workbook_options options{};
    // Rows go to disk as they are written: memory stays flat for any size.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(folder.constData());
    // Constant-memory mode writes its temporary files into the given folder.
    book_ = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    if (!book_) throw wt::Error(QStringLiteral("Cannot start the workbook: out of memory"));
    sheet_ = workbook_add_worksheet(book_, sheetName.toUtf8().constData());
    // A destructor does not run when its constructor throws, so the half-built workbook is freed
    // here.
    if (!sheet_) {
        lxw_workbook_free(book_);
        book_ = nullptr;
        throw wt::Error(QStringLiteral("\"%1\" cannot be the name of a worksheet").arg(sheetName));
    }
}

// book_ is null after close, which hands the workbook to workbook_close, so it is never freed
// twice.
Workbook::~Workbook() {
    if (book_) lxw_workbook_free(book_);
}

// The byte arrays hold the text the library struct points into and live until the call returns.
void Workbook::setProperties(const DocumentProperties& properties) {
    const QByteArray title = properties.title.toUtf8();
    const QByteArray subject = properties.subject.toUtf8();
    const QByteArray author = properties.author.toUtf8();
    const QByteArray company = properties.company.toUtf8();
    const QByteArray comments = properties.comments.toUtf8();
    // An unknown property is left out rather than written empty.
    const auto text = [](const QByteArray& value) {
        return value.isEmpty() ? nullptr : const_cast<char*>(value.constData());
    };
    lxw_doc_properties library{};
    library.title = text(title);
    library.subject = text(subject);
    library.author = text(author);
    library.company = text(company);
    library.comments = text(comments);
    library.created = time_t(properties.created.toSecsSinceEpoch());
    check(workbook_set_properties(book_, &library), 0, 0);
}

void Workbook::setPrintLayout(const PageHeader& header) {
    constexpr uint8_t a4 = 9;
    worksheet_set_landscape(sheet_);
    worksheet_set_paper(sheet_, a4);
    // One page wide, as many tall as the rows need.
    worksheet_fit_to_pages(sheet_, 1, 0);
    // Row 0, the header, is repeated at the top of every printed page.
    check(worksheet_repeat_rows(sheet_, 0, 0), 0, 0);
    check(worksheet_set_header(sheet_, pageHeader(header).constData()), 0, 0);
    // &P is the page number and &N the page count.
    check(worksheet_set_footer(sheet_, "&CPage &P of &N"), 0, 0);
}

void Workbook::setColumnWidth(int column, int pixels) {
    check(worksheet_set_column_pixels(sheet_, column, column, pixels, nullptr), 0, column);
}

void Workbook::freezeRows(int rows) { worksheet_freeze_panes(sheet_, rows, 0); }

void Workbook::foldBelowGroupRows() {
    // Outline buttons show with the summary row above its details, so a group folds beneath its
    // group row.
    worksheet_outline_settings(sheet_, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
}

// Checking the stream first reports a failed write of earlier rows at the next row. Each row gets
// the default height, no format, and the outline level it was given.
void Workbook::startRow(int row, int level) {
    failOnStreamedRowError();
    lxw_row_col_options options{};
    options.level = static_cast<uint8_t>(level);
    check(worksheet_set_row_opt(sheet_, row, LXW_DEF_ROW_HEIGHT, nullptr, &options), row, 0);
}

void Workbook::writeText(int row, int column, const QString& text, CellFormat format) {
    check(worksheet_write_string(sheet_, row, column, text.toUtf8().constData(), format.format_),
          row, column);
}

void Workbook::writeNumber(int row, int column, double value, CellFormat format) {
    // The workbook has no cell value for NaN or an infinity, so these are written as text, such as
    // "nan" or "inf".
    if (!std::isfinite(value)) {
        writeText(row, column, QString::number(value), format);
        return;
    }
    check(worksheet_write_number(sheet_, row, column, value, format.format_), row, column);
}

// Straight from the calendar day: a QDateTime in local time would look the
// time zone up again for every cell, a fifth of a large export's time.
void Workbook::writeDate(int row, int column, const QDate& date, CellFormat format) {
    // An empty time form makes the text fallback show the date alone.
    writeMoment(row, column, date, QTime(0, 0), QString(), format);
}

void Workbook::writeDateTime(int row, int column, const QDateTime& moment, CellFormat format) {
    // The leading space separates date and time in the text fallback: "05.03.1850 14:00:00".
    writeMoment(row, column, moment.date(), moment.time(), QStringLiteral(" HH:mm:ss"), format);
}

// Outside the calendar, the text in the cells' own form (with " BC" after
// a year before Christ, as the grid shows it).
void Workbook::writeMoment(int row, int column, const QDate& date, const QTime& time,
                           const QString& timeForm, CellFormat format) {
    if (!inSpreadsheetCalendar(date)) {
        // The C locale keeps the fallback text the same whatever the user's locale.
        const QLocale c = QLocale::c();
        writeText(
            row, column,
            grid::formatDate(date, QStringLiteral("dd.MM.yyyy"), c) + c.toString(time, timeForm),
            format);
        return;
    }
    lxw_datetime value = libraryDateTime(date, time);
    check(worksheet_write_datetime(sheet_, row, column, &value, format.format_), row, column);
}

void Workbook::writeBoolean(int row, int column, bool value, CellFormat format) {
    check(worksheet_write_boolean(sheet_, row, column, value, format.format_), row, column);
}

void Workbook::writeFormula(int row, int column, const QString& formula, double value,
                            CellFormat format) {
    check(worksheet_write_formula_num(sheet_, row, column, formula.toUtf8().constData(),
                                      format.format_, value),
          row, column);
}

void Workbook::writeBlank(int row, int column, CellFormat format) {
    check(worksheet_write_blank(sheet_, row, column, format.format_), row, column);
}

// Finished rows go to the library's temporary file, whose failed writes it
// does not report; the file's error flag tells, and errno still holds why.
void Workbook::failOnStreamedRowError() const {
    FILE* rows = sheet_->optimize_tmpfile;
    // When errno is 0, EIO stands in, so a reason is always given.
    if (rows && std::ferror(rows)) throw WriteFailure(wt::systemReason(errno != 0 ? errno : EIO));
}

void Workbook::close() {
    failOnStreamedRowError();
    // book_ is cleared before closing so the destructor cannot free it again, even when close
    // throws.
    lxw_workbook* book = book_;
    book_ = nullptr;
    // Cleared so that a nonzero value afterwards comes from the close; it is read at once, before
    // other calls can change it.
    errno = 0;
    const lxw_error result = workbook_close(book);
    const int systemError = errno;
    if (result != LXW_NO_ERROR) {
        throw WriteFailure(systemError != 0 ? wt::systemReason(systemError)
                                            : libraryReason(result));
    }
    try {
        // A close that reports success still has its file checked; a defect found there becomes a
        // WriteFailure.
        checkWorkbookWhole(file_);
    } catch (const wt::Error& defect) {
        // The failed write that cut a part short may have left its reason behind.
        throw WriteFailure(isWriteFailure(systemError) ? wt::systemReason(systemError)
                                                       : defect.message());
    }
}

// Looks with the same key get back the same library format, however often they are asked for.
CellFormat Workbook::format(const CellLook& look) {
    const QString key = look.key();
    const auto known = formats_.find(key);
    if (known != formats_.end()) return CellFormat(known->second);
    lxw_format* created = workbook_add_format(book_);
    if (!created) throw wt::Error(QStringLiteral("Cannot add a cell format: out of memory"));
    applyLook(created, look);
    formats_.emplace(key, created);
    return CellFormat(created);
}

// Takes zero-based row and column: row 0, column 2 reads "row 1, column 3".
void Workbook::check(int result, int row, int column) const {
    if (result == LXW_NO_ERROR) return;
    throw wt::Error(
        QStringLiteral("The worksheet cannot take row %1, column %2: %3")
            .arg(QString::number(row + 1), QString::number(column + 1), libraryReason(result)));
}

}  // namespace xlsx
