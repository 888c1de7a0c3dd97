#include "xlsx/export.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "core/decimal.h"
#include "core/infinitedate.h"
#include "core/replacingfile.h"
#include "grid/format.h"
#include "grid/gridmodel.h"
#include "grid/style.h"
#include "xlsx/paths.h"
#include "xlsx/sheetlimits.h"
#include "xlsx/workbook.h"

namespace xlsx {
namespace {

using grid::FieldType;
using grid::RowKind;
using grid::StyleElement;

// The spreadsheet folds at most seven outline levels.
constexpr int deepestOutlineLevel = 7;
// The grid's sum display ",0.00;-,0.00" as a number format.
const QString sumFormat = QStringLiteral("#,##0.00;-#,##0.00");

// Two decimals for amounts, up to four for rates, as one format per type.
QString numberFormatFor(FieldType type) {
    switch (type) {
        case FieldType::Integer:
            return QStringLiteral("0");
        case FieldType::Float:
            return QStringLiteral("#,##0.00##");
        case FieldType::Date:
            return QStringLiteral("dd.mm.yyyy");
        case FieldType::DateTime:
            return QStringLiteral("dd.mm.yyyy hh:mm:ss");
        case FieldType::Text:
        case FieldType::Boolean:
            break;
    }
    return {};
}

// Sizes are given in points in a workbook; a design height of -11 pixels at
// 96 dpi is the 8 points the form designer shows.
double fontPoints(const QFont& font) {
    if (font.pointSizeF() > 0) return font.pointSizeF();
    return qRound(font.pixelSize() * 72.0 / 96.0);
}

CellLook cellLook(const grid::Look& look, const QString& numberFormat, bool alignRight) {
    return CellLook{look.background,  look.text,    look.font.family(), fontPoints(look.font),
                    look.font.bold(), numberFormat, alignRight};
}

// The rows of the sheet: the header, the listed rows, the footer.
qint64 sheetRowCount(const grid::GridModel& model) { return qint64(model.rowCount()) + 2; }

class SheetWriter {
  public:
    SheetWriter(grid::GridModel& model, const grid::StyleSheet& sheet, const QFont& gridFont,
                Workbook& book)
        : model_(model),
          sheet_(sheet),
          gridFont_(gridFont),
          book_(book),
          columns_(model.visibleColumns()),
          group_(format(StyleElement::Group)),
          footer_(format(StyleElement::Footer)),
          sum_(format(StyleElement::Footer, sumFormat)),
          sumText_(format(StyleElement::Footer, QStringLiteral("@"), true)),
          footerSummed_(summedSheetColumns(model.footerSumItems())),
          groupSummed_(summedSheetColumns(model.groupSumItems())) {
        writeColumnWidths();
        writeHeader();
    }

    // Rows for about so long, checking the clock every few of them; then,
    // after the last, the footer. True once all are written.
    bool writeRowsFor(std::chrono::milliseconds slice) {
        const auto until = std::chrono::steady_clock::now() + slice;
        const int rows = model_.rowCount();
        while (written_ < rows) {
            writeListedRow(written_++);
            if (written_ % kRowsPerClockLook == 0 && std::chrono::steady_clock::now() >= until)
                return false;
        }
        writeFooter(rows + 1);
        return true;
    }
    int written() const { return written_; }

  private:
    // A row takes microseconds: looking at the clock for each would cost more.
    static constexpr int kRowsPerClockLook = 64;

    // The rows a sum covers, as sheet rows (first > last: none).
    struct SheetRange {
        int first = 0;
        int last = -1;
    };

    grid::Look look(StyleElement element) const {
        return grid::compose(&sheet_, element, gridFont_);
    }

    CellFormat format(StyleElement element, const QString& numberFormat = {},
                      bool alignRight = false) {
        return book_.format(cellLook(look(element), numberFormat, alignRight));
    }

    void writeColumnWidths() {
        for (int i = 0; i < int(columns_.size()); ++i) {
            book_.setColumnWidth(i, model_.columnDef(columns_[i]).width);
        }
        book_.freezeRows(1);
        book_.foldBelowGroupRows();
    }

    void writeHeader() {
        const CellFormat header = format(StyleElement::Header);
        book_.startRow(0, 0);
        for (int i = 0; i < int(columns_.size()); ++i) {
            book_.writeText(0, i, model_.columnDef(columns_[i]).caption, header);
        }
    }

    // Where the sum under each shown column finds the values it adds up: the
    // sheet column showing its summed field, which need not be the column
    // the sum stands under; -1 when that field is not in the sheet (its
    // column is grouped, or the grid does not show it).
    std::vector<int> summedSheetColumns(const std::vector<grid::SumItem>& items) const {
        std::vector<int> summed(columns_.size(), -1);
        for (const grid::SumItem& item : items) {
            const auto under = std::find(columns_.begin(), columns_.end(), item.column);
            const int field = model_.source().indexOf(item.fieldName);
            const auto shown = std::find_if(columns_.begin(), columns_.end(), [&](int column) {
                return field >= 0 && model_.sourceColumn(column) == field;
            });
            if (under != columns_.end() && shown != columns_.end())
                summed[size_t(under - columns_.begin())] = int(shown - columns_.begin());
        }
        return summed;
    }

    // Every group is expanded, so a group's data rows lie between its group
    // row and its footer, with the rows and footers of its subgroups.
    void writeListedRow(int listed) {
        const grid::ListedRow& row = model_.row(listed);
        const int sheetRow = listed + 1;
        book_.startRow(sheetRow, std::min(row.level, deepestOutlineLevel));
        switch (row.kind) {
            case RowKind::Data:
                return writeDataRow(sheetRow, listed, row.position);
            case RowKind::Group:
                openGroups_.resize(size_t(row.level) + 1);
                openGroups_[size_t(row.level)] = sheetRow;
                return writeGroupRow(sheetRow, listed);
            case RowKind::GroupFooter:
                return writeSums(sheetRow, {openGroups_[size_t(row.level)] + 1, sheetRow - 1},
                                 groupSummed_,
                                 [&](int column) { return model_.groupTotal(listed, column); });
        }
    }

    void writeDataRow(int sheetRow, int listed, int position) {
        const std::vector<CellFormat>& formats =
            dataFormats(grid::contentElement(&sheet_, position));
        for (int i = 0; i < int(columns_.size()); ++i) {
            writeValue(sheetRow, i, model_.cellValue(listed, columns_[i]), formats[i]);
        }
    }

    // Per shown column, as data rows painted by the element wear them.
    const std::vector<CellFormat>& dataFormats(StyleElement element) {
        std::vector<CellFormat>& formats = dataFormats_[size_t(element)];
        if (formats.empty()) {
            for (int column : columns_) {
                const FieldType type = model_.columnType(column);
                formats.push_back(format(element, numberFormatFor(type),
                                         grid::alignmentOf(type) & Qt::AlignRight));
            }
        }
        return formats;
    }

    // A spreadsheet keeps 15 digits of a number and no date before 1900:
    // a value it cannot hold is written as the text the grid shows, which
    // says it exactly ("9999999999999999.99", "NaN", "infinity", "24.11.4714 BC").
    void writeValue(int sheetRow, int sheetColumn, const QVariant& value, CellFormat cell) {
        if (value.typeId() == qMetaTypeId<wt::Decimal>()) {
            const wt::Decimal decimal = value.value<wt::Decimal>();
            if (decimal.fitsSpreadsheet())
                return book_.writeNumber(sheetRow, sheetColumn, decimal.toDouble(), cell);
            numbersAsText_[size_t(sheetColumn)] = true;
            return book_.writeText(sheetRow, sheetColumn, decimal.toString(), cell);
        }
        if (value.typeId() == qMetaTypeId<wt::InfiniteDate>())
            return book_.writeText(sheetRow, sheetColumn,
                                   value.value<wt::InfiniteDate>().toString(), cell);
        switch (value.typeId()) {
            case QMetaType::Double:
                return book_.writeNumber(sheetRow, sheetColumn, value.toDouble(), cell);
            case QMetaType::LongLong:
            case QMetaType::Int:
                return book_.writeNumber(sheetRow, sheetColumn, double(value.toLongLong()), cell);
            case QMetaType::QDate:
                return book_.writeDate(sheetRow, sheetColumn, value.toDate(), cell);
            case QMetaType::QDateTime:
                return book_.writeDateTime(sheetRow, sheetColumn, value.toDateTime(), cell);
            case QMetaType::Bool:
                return book_.writeBoolean(sheetRow, sheetColumn, value.toBool(), cell);
            case QMetaType::QString:
                return book_.writeText(sheetRow, sheetColumn, value.toString(), cell);
            default:
                return book_.writeBlank(sheetRow, sheetColumn, cell);
        }
    }

    void writeGroupRow(int sheetRow, int listed) {
        book_.writeText(sheetRow, 0, model_.groupCaption(listed), group_);
        for (int i = 1; i < int(columns_.size()); ++i) book_.writeBlank(sheetRow, i, group_);
    }

    void writeFooter(int sheetRow) {
        book_.startRow(sheetRow, 0);
        writeSums(sheetRow, {1, sheetRow - 1}, footerSummed_,
                  [&](int column) { return model_.footerTotal(column); });
    }

    bool isAddedUp(int sheetColumn) const {
        const auto in = [&](const std::vector<int>& summed) {
            return std::find(summed.begin(), summed.end(), sheetColumn) != summed.end();
        };
        return in(footerSummed_) || in(groupSummed_);
    }

    // A sum whose field is in the sheet is a formula over its rows there,
    // so that an edited amount changes its totals. One whose field is not in
    // the sheet (grouped, or not a grid column) has no cells to add up and
    // keeps the grid's number; where other sums add up its column, it must
    // not be counted by them, as their nested sums are not.
    // A sum the spreadsheet cannot hold exactly (more than 15 digits, NaN,
    // an infinity) is its text as the grid shows it, and one over a column
    // with a number written as text is its value: a formula would add up
    // to another number.
    template <typename SumOf>
    void writeSums(int sheetRow, SheetRange rows, const std::vector<int>& summed, SumOf sumOf) {
        for (int i = 0; i < int(columns_.size()); ++i) {
            const std::optional<grid::Total> total = sumOf(columns_[i]);
            const int from = summed[size_t(i)];
            if (!total) {
                book_.writeBlank(sheetRow, i, footer_);
                continue;
            }
            const double value = total->approximate;
            if (!holdsExactly(*total)) {
                book_.writeText(sheetRow, i, grid::formatSum(*total, model_.locale()), sumText_);
            } else if (from >= 0 && rows.first <= rows.last && !numbersAsText_[size_t(from)]) {
                book_.writeFormula(sheetRow, i, subtotalFormula(from, rows.first, rows.last), value,
                                   sum_);
            } else if (isAddedUp(i)) {
                book_.writeFormula(sheetRow, i, numberLeftOutBySubtotals(value, i), value, sum_);
            } else {
                book_.writeNumber(sheetRow, i, value, sum_);
            }
        }
    }

    static bool holdsExactly(const grid::Total& total) {
        if (total.kind != grid::Total::Kind::Number) return false;
        if (!total.exact) return true;
        const __int128 cents = wt::roundUnits(total.units, total.scale, 2);
        const __int128 limit = wt::powerOfTen(15);
        return cents < limit && cents > -limit;
    }

    grid::GridModel& model_;
    const grid::StyleSheet& sheet_;
    const QFont gridFont_;
    Workbook& book_;
    int written_ = 0;
    const std::vector<int> columns_;
    const CellFormat group_;
    const CellFormat footer_;
    const CellFormat sum_;
    const CellFormat sumText_;  // a sum written as its text, at the right as numbers are
    const std::vector<int> footerSummed_;
    const std::vector<int> groupSummed_;
    std::vector<int> openGroups_;  // the sheet row of the open group at each level
    // Sheet columns with a number too long for a cell, written as its text.
    std::vector<bool> numbersAsText_ = std::vector<bool>(columns_.size(), false);
    std::array<std::vector<CellFormat>, grid::styleElementCount> dataFormats_;
};

// The filter in words and the grouping are the workbook's comments.
DocumentProperties propertiesOf(const grid::ReportInfo& report, const grid::GridModel& model) {
    return {report.title,
            report.parameters,
            report.author,
            report.company,
            grid::filterAndGrouping(model),
            QDateTime::currentDateTime()};
}

}  // namespace

// Declared in this order so that they go in the reverse one: the writer, the
// workbook, and last the file, which takes its temporary along unless it
// was committed.
struct GridExport::Parts {
    wt::ReplacingFile file;
    std::optional<Workbook> book;
    std::optional<SheetWriter> writer;
    int rowCount = 0;

    explicit Parts(const QString& path) : file(path) {}
};

GridExport::GridExport(grid::GridModel& model, const QString& chosenPath,
                       const grid::StyleSheet& sheet, const QFont& gridFont,
                       const grid::ReportInfo& report) {
    const QString path = workbookPath(chosenPath);
    model.expandAll();
    checkSheetSize(sheetRowCount(model), qint64(model.visibleColumns().size()));
    parts_ = std::make_shared<Parts>(path);
    parts_->rowCount = model.rowCount();
    try {
        parts_->book.emplace(parts_->file.temporaryPath(), sheetNameFor(path),
                             parts_->file.targetFolder());
        parts_->book->setProperties(propertiesOf(report, model));
        parts_->book->setPrintLayout({report.title, report.company, report.parameters});
        parts_->writer.emplace(model, sheet, gridFont, *parts_->book);
    } catch (const WriteFailure& failure) {
        parts_->file.failWrite(failure.message());
    }
}

GridExport::~GridExport() = default;

bool GridExport::writeRows(std::chrono::milliseconds slice) {
    try {
        return parts_->writer->writeRowsFor(slice);
    } catch (const WriteFailure& failure) {
        parts_->file.failWrite(failure.message());
    }
}

int GridExport::rowsWritten() const { return parts_->writer->written(); }
int GridExport::rowCount() const { return parts_->rowCount; }
QString GridExport::displayPath() const { return parts_->file.displayPath(); }

std::function<void()> GridExport::packing() {
    return [parts = parts_] {
        try {
            parts->book->close();
        } catch (const WriteFailure& failure) {
            parts->file.failWrite(failure.message());
        }
    };
}

void GridExport::commit() { parts_->file.commit(); }

void exportGrid(grid::GridModel& model, const QString& chosenPath, const grid::StyleSheet& sheet,
                const QFont& gridFont, const grid::ReportInfo& report) {
    GridExport work(model, chosenPath, sheet, gridFont, report);
    while (!work.writeRows(std::chrono::hours(1))) {
    }
    work.packing()();
    work.commit();
}

}  // namespace xlsx
