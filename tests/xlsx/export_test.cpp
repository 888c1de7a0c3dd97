/*
 * Tests the XLSX export of a grid model. A fixture fills an in-memory source with five report rows
 * and lays seven columns, footer sums and group sums over it. It swaps in dialog hooks that fail
 * on any question, exports into a temporary directory and reads the workbook back as JSON through
 * the xlsxtest helpers. The tests compare that JSON with the model: columns, filtered rows, cell
 * types and formats, styles, groups, properties, page setup and recalculated SUBTOTAL formulas.
 * They also check what is left on disk when the target cannot be made, a write fails, an export
 * stops, or the report outgrows a sheet.
 */
#include "xlsx/export.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include "core/dialogs.h"
#include "core/errors.h"
#include "grid/gridmodel.h"
#include "grid/memorysource.h"
#include "grid/style.h"
#include "tests/support/filesizelimit.h"
#include "textprinting.h"
#include "workbookreader.h"
#include "xlsx/paths.h"

namespace {

using grid::FieldType;

// A report-like grid: the partner, typed values, two summed amounts.
enum Column { Partner, DocDate, DocNumber, DelayDays, ValueRon, Rate, Bucket };

// The order matches the Column enum, so the enum values index these source columns.
std::vector<grid::MemoryColumn> reportColumns() {
    return {{"partener", FieldType::Text},     {"data_doc", FieldType::Date},
            {"nr_doc", FieldType::Text},       {"nr_zile", FieldType::Integer},
            {"val_mon_lei", FieldType::Float}, {"curs", FieldType::Float},
            {"rest_1_30", FieldType::Float}};
}

std::vector<grid::ColumnDef> reportGridColumns() {
    return {{"Partner", "partener", 150},
            {"DocDate", "data_doc", 80},
            {"DocNumber", "nr_doc", 110},
            {"NoOfDelayDays", "nr_zile", 105},
            {"DocValue (RON)", "val_mon_lei", 100},
            {"ExchangeRate", "curs", 90},
            {"1-30 (repCurr) DaysDelay", "rest_1_30", 160}};
}

// The five amounts sum to 2860.24, and the filled buckets (200, 10, 0, 5.5) sum to 215.5. "Gamma"
// has no date and no delay, and F2 of "Beta SA" has no bucket.
void addReportRows(grid::MemorySource& source) {
    const QVariant null;
    source.addRow({"ABC SRL", QDate(2024, 1, 15), "F1", 10, 1000.5, 4.9735, 200.0});
    source.addRow({"Beta SA", QDate(2024, 2, 1), "F2", 0, -250.25, 1.0, null});
    source.addRow({"ABC SRL", QDate(2024, 3, 3), "F3", 45, 2000.0, 4.97, 0.0});
    source.addRow({"Gamma", null, "F4", null, 99.99, 5.0, 10.0});
    source.addRow({"Beta SA", QDate(2023, 12, 31), "F5", 100, 10.0, 1.0, 5.5});
}

// The colours and fonts of the shared grid style that the export shows.
struct TestStyles {
    // setStyle is given the members' addresses, so the styles sit in the same object as the sheet
    // that uses them. The group style leaves text colour and font unset.
    TestStyles() {
        const QFont sansBold = grid::designFont("MS Sans Serif", -11, true);
        header = {QColor("#316AC5"), QColor("#FFFFFF"), sansBold};
        footer = {QColor("#FFFFE1"), QColor("#000080"), sansBold};
        group = {QColor("#F1EFE2"), std::nullopt, std::nullopt};
        even = {QColor("#D9EAF7"), QColor("#000000"), std::nullopt};
        odd = {QColor("#BCDBF1"), QColor("#000000"), std::nullopt};
        sheet.setStyle(grid::StyleElement::Header, &header);
        sheet.setStyle(grid::StyleElement::Footer, &footer);
        sheet.setStyle(grid::StyleElement::Group, &group);
        sheet.setStyle(grid::StyleElement::ContentEven, &even);
        sheet.setStyle(grid::StyleElement::ContentOdd, &odd);
    }
    grid::Style header, footer, group, even, odd;
    grid::StyleSheet sheet;
};

// Any box or question during an export is a fault: it must ask nothing.
class NoDialogs : public wt::UserDialogs {
  public:
    void information(const QString& text) override { ADD_FAILURE() << text.toStdString(); }
    void error(const QString& text) override { ADD_FAILURE() << text.toStdString(); }
    // Every hook fails the test. Those that must answer give the refusing answer, so the export
    // goes on as if the user declined.
    bool confirm(const QString& text) override {
        ADD_FAILURE() << text.toStdString();
        return false;
    }
    wt::SaveAnswer askToSave(const QString& text) override {
        ADD_FAILURE() << text.toStdString();
        return wt::SaveAnswer::Cancel;
    }
    std::optional<QString> saveFileName(const wt::SaveFileRequest&) override {
        ADD_FAILURE() << "save dialog";
        return std::nullopt;
    }
    int showModal(QDialog&) override {
        ADD_FAILURE() << "modal window";
        return 0;
    }
};

class ExportTest : public ::testing::Test {
  protected:
    // source is declared before model, so it exists when model is built over it. The dialog hooks
    // are swapped in first and the previous ones restored in the destructor.
    ExportTest() : source(reportColumns()), model(source) {
        previousDialogs = wt::setDialogs(&noDialogs);
        addReportRows(source);
        source.reload();
        model.setLocale(QLocale(QLocale::English));
        model.setColumns(reportGridColumns());
        // Both lists put each field under its own column: amounts under ValueRon and buckets under
        // Bucket.
        model.setFooterSums({{"val_mon_lei", ValueRon}, {"rest_1_30", Bucket}});
        model.setGroupSums({{"val_mon_lei", ValueRon}, {"rest_1_30", Bucket}});
    }
    ~ExportTest() override { wt::setDialogs(previousDialogs); }

    QString path(const QString& name) const { return dir.filePath(name); }
    // workbookPath maps the name given to the export to the file it wrote, as "report" to
    // report.xlsx in the replacement test.
    QJsonObject exportAndRead(const QString& name = "report.xlsx") {
        xlsx::exportGrid(model, path(name), styles.sheet, gridFont);
        return xlsxtest::readWorkbook(xlsx::workbookPath(path(name)));
    }

    NoDialogs noDialogs;
    wt::UserDialogs* previousDialogs = nullptr;
    QTemporaryDir dir;
    grid::MemorySource source;
    grid::GridModel model;
    TestStyles styles;
    const QFont gridFont = grid::designFont("Tahoma", -11);
};

QByteArray contentOf(const QString& path) {
    QFile file(path);
    // A file that cannot be opened, a missing one included, reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // ASSERT_TRUE inside a helper returns only from the helper; the test itself goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList captions(const QJsonObject& book) { return xlsxtest::rowValues(book, 0); }

// The fill is a colour as eight hex digits, alpha first, so #316AC5 reads as "FF316AC5".
QString fill(const QJsonObject& book, int row, int column = 0) {
    return xlsxtest::cellAt(book, row, column)[u"fill"].toString();
}

TEST_F(ExportTest, TheHeaderHoldsTheShownColumnsInTheirOrderAndWidths) {
    // Moving Rate to the front shifts every other column one place right in the sheet.
    model.moveColumn(Rate, 0);
    const QJsonObject book = exportAndRead();
    EXPECT_EQ(captions(book),
              (QStringList{"ExchangeRate", "Partner", "DocDate", "DocNumber", "NoOfDelayDays",
                           "DocValue (RON)", "1-30 (repCurr) DaysDelay"}));
    const QJsonObject widths = book[u"widths"].toObject();
    // 90, 150 and 80 pixels in the grid.
    EXPECT_LT(widths[u"A"].toDouble(), widths[u"B"].toDouble());
    EXPECT_GT(widths[u"A"].toDouble(), widths[u"C"].toDouble());
    // A2 freezes the header row only.
    EXPECT_EQ(book[u"freeze"].toString(), "A2");
    const QJsonObject header = xlsxtest::cellAt(book, 0, 0);
    EXPECT_EQ(header[u"fill"].toString(), "FF316AC5");
    EXPECT_EQ(header[u"color"].toString(), "FFFFFFFF");
    EXPECT_EQ(header[u"font"].toString(), "MS Sans Serif");
    EXPECT_TRUE(header[u"bold"].toBool());
}

TEST_F(ExportTest, WritesTheFilteredRowsAndFooterSumsOverJustThem) {
    model.setFilterValue(Partner, "%a");  // "Beta SA" twice and "Gamma"
    const QJsonObject book = exportAndRead();
    // The header, three data rows and the footer.
    ASSERT_EQ(xlsxtest::rowCount(book), 5);
    for (int row = 1; row <= 3; ++row) {
        EXPECT_TRUE(xlsxtest::rowValues(book, row)[0].endsWith(u'a', Qt::CaseInsensitive));
    }
    // Sheet row 4 is the footer: -250.25 + 99.99 + 10 = -140.26, and with the null bucket skipped,
    // 10 + 5.5 = 15.5. Columns without a sum stay empty.
    EXPECT_EQ(xlsxtest::rowValues(book, 4), (QStringList{"", "", "", "", "-140.26", "", "15.5"}));
    EXPECT_NEAR(*model.footerSum(ValueRon), -140.26, 1e-9);
    const QJsonObject sum = xlsxtest::cellAt(book, 4, 4);
    EXPECT_EQ(sum[u"type"].toString(), "n");
    // Footer sums show exactly two decimals, while data amounts allow up to four.
    EXPECT_EQ(sum[u"format"].toString(), "#,##0.00;-#,##0.00");
    EXPECT_EQ(sum[u"fill"].toString(), "FFFFFFE1");
    EXPECT_EQ(sum[u"color"].toString(), "FF000080");
    EXPECT_TRUE(sum[u"bold"].toBool());
    // The footer's first column holds no sum but still wears the footer's fill.
    EXPECT_EQ(fill(book, 4, 0), "FFFFFFE1");
}

TEST_F(ExportTest, NumbersAndDatesAreNativeValuesAndNullCellsEmpty) {
    const QJsonObject book = exportAndRead();
    // Rows are sheet rows in source order, so row 4 is "Gamma", with no date and no delay. Columns
    // are the Column values, as no column was moved.
    const struct {
        int row;
        int column;
        const char* value;
        const char* type;
        const char* format;
    } cells[] = {
        {1, Partner, "ABC SRL", "s", "General"},
        {1, DocDate, "2024-01-15T00:00:00", "d", "dd.mm.yyyy"},
        {1, DelayDays, "10", "n", "0"},
        {1, ValueRon, "1000.5", "n", "#,##0.00##"},
        {1, Rate, "4.9735", "n", "#,##0.00##"},
        {2, ValueRon, "-250.25", "n", "#,##0.00##"},
        {2, Bucket, "", "n", "#,##0.00##"},
        {4, DocDate, "", "n", "dd.mm.yyyy"},
        {4, DelayDays, "", "n", "0"},
    };
    for (const auto& c : cells) {
        const QJsonObject cell = xlsxtest::cellAt(book, c.row, c.column);
        EXPECT_EQ(xlsxtest::rowValues(book, c.row)[c.column], c.value) << c.row << "," << c.column;
        EXPECT_EQ(cell[u"type"].toString(), c.type) << c.row << "," << c.column;
        EXPECT_EQ(cell[u"format"].toString(), c.format) << c.row << "," << c.column;
    }
    // An empty cell still wears its row's look.
    EXPECT_EQ(fill(book, 4, DocDate), "FFBCDBF1");
}

TEST_F(ExportTest, DataRowsAlternateByListedPositionInTheGridFont) {
    // The first listed row holds 2000, the largest amount, so this sort runs from high to low.
    model.setSort({{ValueRon, true}});
    const QJsonObject book = exportAndRead();
    // Listed positions 0, 2 and 4 take the even style and 1 and 3 the odd one, whichever rows the
    // sort put there.
    const QStringList expected{"FFD9EAF7", "FFBCDBF1", "FFD9EAF7", "FFBCDBF1", "FFD9EAF7"};
    for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(fill(book, row, Rate), expected[row - 1]) << "row " << row;
    }
    EXPECT_EQ(xlsxtest::rowValues(book, 1)[ValueRon], "2000");
    const QJsonObject cell = xlsxtest::cellAt(book, 1, Partner);
    EXPECT_EQ(cell[u"font"].toString(), "Tahoma");
    EXPECT_EQ(cell[u"size"].toDouble(), 8);
    EXPECT_EQ(cell[u"color"].toString(), "FF000000");
    EXPECT_FALSE(cell[u"bold"].toBool());
}

TEST_F(ExportTest, CollapsedGroupsAreWrittenWholeAndStayExpanded) {
    // Grouping by partner gives three groups: "ABC SRL" and "Beta SA" with two rows each and
    // "Gamma" with one, so five data rows in all.
    model.setGrouping({Partner});
    model.collapseAll();
    const QJsonObject book = exportAndRead();
    // Partner is shown as the group, so the first column holds the document date.
    ASSERT_EQ(xlsxtest::rowCount(book), model.rowCount() + 2);
    int dataRows = 0;
    for (int listed = 0; listed < model.rowCount(); ++listed) {
        const grid::ListedRow& row = model.row(listed);
        const int sheetRow = listed + 1;
        const int level = book[u"rows"][sheetRow][u"level"].toInt();
        switch (row.kind) {
            case grid::RowKind::Group:
                EXPECT_TRUE(model.isExpanded(listed));
                EXPECT_EQ(xlsxtest::rowValues(book, sheetRow)[0], model.groupCaption(listed));
                EXPECT_EQ(fill(book, sheetRow, 1), "FFF1EFE2");
                EXPECT_EQ(level, 0);
                break;
            case grid::RowKind::Data:
                ++dataRows;
                EXPECT_EQ(fill(book, sheetRow), row.position % 2 ? "FFBCDBF1" : "FFD9EAF7");
                EXPECT_EQ(level, 1);
                break;
            case grid::RowKind::GroupFooter:
                // With Partner taken out as the group, ValueRon stands in sheet column 3, after
                // DocDate, DocNumber and DelayDays.
                EXPECT_EQ(xlsxtest::cellAt(book, sheetRow, 3)[u"value"].toDouble(),
                          *model.groupSum(listed, ValueRon));
                EXPECT_EQ(level, 0);
                break;
        }
    }
    EXPECT_EQ(dataRows, 5);
    EXPECT_FALSE(book[u"summaryBelow"].toBool());
}

TEST_F(ExportTest, TheWorkbookSaysWhatTheReportIsAndPrintsOnePageWide) {
    model.setFilterValue(Partner, "%a");
    model.setGrouping({Partner});
    const grid::ReportInfo report{"Receivables payables aging analysis",
                                  "Issued until 01.12.2026, Receipts/Payments until "
                                  "12.12.2026, EUR at 4.97",
                                  "ana", "Ion & Fiii <SRL>"};
    // Two seconds of slack on each side let the creation time be compared in whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    xlsx::exportGrid(model, path("report.xlsx"), styles.sheet, gridFont, report);
    const QJsonObject book = xlsxtest::readWorkbook(path("report.xlsx"));
    const QJsonObject properties = book[u"properties"].toObject();
    EXPECT_EQ(properties[u"title"].toString(), report.title);
    EXPECT_EQ(properties[u"subject"].toString(), report.parameters);
    EXPECT_EQ(properties[u"author"].toString(), "ana");
    EXPECT_EQ(properties[u"company"].toString(), report.company);
    // The comments give the filter as "[caption] like 'pattern'" and the grouping by caption.
    EXPECT_EQ(properties[u"comments"].toString(),
              "Filter: [Partner] like '%a'. Grouped by: Partner.");
    const QDateTime created = QDateTime::fromString(properties[u"created"].toString(), Qt::ISODate);
    EXPECT_GE(created.toSecsSinceEpoch(), before.toSecsSinceEpoch());
    EXPECT_LE(created, QDateTime::currentDateTime().addSecs(2));

    const QJsonObject page = book[u"page"].toObject();
    EXPECT_EQ(page[u"orientation"].toString(), "landscape");
    EXPECT_TRUE(page[u"fitToPage"].toBool());
    EXPECT_EQ(page[u"fitToWidth"].toInt(), 1);
    EXPECT_EQ(page[u"fitToHeight"].toInt(), 0);
    // "$1:$1" repeats the header row at the top of every printed page.
    EXPECT_EQ(page[u"titleRows"].toString(), "$1:$1");
    // Bold title left, company centre ("&" doubled), parameters right.
    EXPECT_EQ(page[u"header"].toString(),
              "&L&\"-,Bold\"Receivables payables aging analysis"
              "&CIon && Fiii <SRL>&R" +
                  report.parameters);
    EXPECT_EQ(page[u"footer"].toString(), "&CPage &P of &N");
}

TEST_F(ExportTest, APageHeaderTooLongForTheFormatLosesTheEndOfItsParameters) {
    // Each "&" is doubled in a page header, so 300 become 600 characters, far past the 255 the
    // header may hold.
    const grid::ReportInfo report{"Aging", QString(300, u'&'), {}, {}};
    xlsx::exportGrid(model, path("report.xlsx"), styles.sheet, gridFont, report);
    const QJsonObject book = xlsxtest::readWorkbook(path("report.xlsx"));
    const QString header = book[u"page"][u"header"].toString();
    // The prefix up to "&R" takes 20 characters. That leaves at most 235 for the parameters, and
    // at most 234 once the cut keeps the pairs whole.
    EXPECT_LE(header.size(), 255);
    ASSERT_TRUE(header.startsWith("&L&\"-,Bold\"Aging&C&R&&")) << header.toStdString();
    const QString right = header.mid(header.indexOf("&R") + 2);
    EXPECT_EQ(right, QString(right.size(), u'&'));
    EXPECT_EQ(right.size() % 2, 0) << "an \"&\" split from its double";
    // The document subject keeps the parameters uncut.
    EXPECT_EQ(book[u"properties"][u"subject"].toString(), report.parameters);
}

// Nested groups, some collapsed, one record filtered out; one sum stands
// under another column than the one it adds up, one adds up a grouped
// (so unexported) column.
class LiveTotalsTest : public ExportTest {
  protected:
    // rest_1_30 is summed under DelayDays, and curs under Bucket, since Rate becomes a group level
    // and no sheet column. The value filter drops F5.
    LiveTotalsTest() {
        const std::vector<grid::SumItem> sums{
            {"val_mon_lei", ValueRon}, {"rest_1_30", DelayDays}, {"curs", Bucket}};
        model.setFooterSums(sums);
        model.setGroupSums(sums);
        model.setValueFilter(DocNumber, std::vector<QVariant>{"F1", "F2", "F3", "F4"});
        model.setGrouping({Partner, Rate});
        model.collapseAll();
        xlsx::exportGrid(model, path("report.xlsx"), styles.sheet, gridFont);
    }

    int sheetColumn(int column) const {
        const std::vector<int> shown = model.visibleColumns();
        // A column that is not shown gives the count of shown columns, one past the last.
        return int(std::find(shown.begin(), shown.end(), column) - shown.begin());
    }
    // The sum under a column in a sheet row: the group footer's or the footer's.
    std::optional<double> gridSum(int sheetRow, int column) const {
        const int listed = sheetRow - 1;
        // Sheet rows past the listed rows are the footer (rowCount + 1), so they take the footer
        // sum.
        return listed < model.rowCount() ? model.groupSum(listed, column) : model.footerSum(column);
    }
    bool covers(int sheetRow, int dataRow) const {
        const int listed = sheetRow - 1;
        // The footer covers every record.
        if (listed >= model.rowCount()) return true;
        const std::vector<int> records = model.recordsOf(listed);
        return std::find(records.begin(), records.end(), dataRow) != records.end();
    }
    std::vector<int> sumRows() const {
        std::vector<int> rows;
        for (int listed = 0; listed < model.rowCount(); ++listed)
            if (model.row(listed).kind == grid::RowKind::GroupFooter) rows.push_back(listed + 1);
        // The footer comes after the header and every listed row.
        rows.push_back(model.rowCount() + 1);
        return rows;
    }
};

TEST_F(LiveTotalsTest, EverySumIsAFormulaWithTheGridsValueStoredExceptAnUnexportedField) {
    const QJsonObject book = xlsxtest::readWorkbook(path("report.xlsx"));
    for (int sheetRow : sumRows()) {
        for (int column : {ValueRon, DelayDays, Bucket}) {
            SCOPED_TRACE(QString("row %1, column %2").arg(sheetRow).arg(column).toStdString());
            const QJsonObject cell = xlsxtest::cellAt(book, sheetRow, sheetColumn(column));
            const std::optional<double> sum = gridSum(sheetRow, column);
            if (!sum) {
                EXPECT_TRUE(cell[u"value"].isNull());  // a sum over no values
                continue;
            }
            EXPECT_EQ(cell[u"value"].toDouble(), *sum);
            // The unexported field's sum is a fixed number, left out by the others.
            EXPECT_EQ(cell[u"formula"].toString().contains("SUBTOTAL(9,"), true);
            EXPECT_EQ(cell[u"formula"].toString().startsWith("=SUBTOTAL"), column != Bucket);
            EXPECT_EQ(cell[u"format"].toString(), "#,##0.00;-#,##0.00");
        }
    }
}

TEST_F(LiveTotalsTest, ASpreadsheetProgramRecalculatesTheGridsTotalsAndFollowsAnEdit) {
    // Document F1 (source row 0) gets 100 more RON, F3 (row 2) 7 more in its bucket.
    const int f1 = model.listedRowOf(0) + 1;
    const int f3 = model.listedRowOf(2) + 1;
    const QJsonObject office = xlsxtest::recalculateWorkbook(
        path("report.xlsx"), {{f1, sheetColumn(ValueRon), 100.0}, {f3, sheetColumn(Bucket), 7.0}});
    ASSERT_FALSE(office.isEmpty());
    const struct {
        int column;
        int editedRow;  // the source row whose change the sum follows, -1: none
        double delta;
    } sums[] = {{ValueRon, 0, 100.0}, {DelayDays, 2, 7.0}, {Bucket, -1, 0.0}};
    for (int sheetRow : sumRows()) {
        for (const auto& sum : sums) {
            SCOPED_TRACE(QString("row %1, column %2").arg(sheetRow).arg(sum.column).toStdString());
            const int column = sheetColumn(sum.column);
            if (!gridSum(sheetRow, sum.column)) continue;
            const double before = office[u"before"][sheetRow][column].toDouble();
            const double after = office[u"after"][sheetRow][column].toDouble();
            // The tolerance of half a cent allows for rounding in the stored values.
            EXPECT_NEAR(before, *gridSum(sheetRow, sum.column), 0.005);
            // Only the sum rows whose group holds the edited record, and the footer, change by the
            // edit.
            const bool follows = sum.editedRow >= 0 && covers(sheetRow, sum.editedRow);
            EXPECT_NEAR(after - before, follows ? sum.delta : 0.0, 1e-9);
        }
    }
}

TEST_F(ExportTest, AnExistingWorkbookIsReplacedWithoutAQuestion) {
    writeFile(path("report.xlsx"), "an older workbook");
    const QJsonObject book = exportAndRead("report");
    // The header, five data rows and the footer.
    EXPECT_EQ(xlsxtest::rowCount(book), 7);
    EXPECT_EQ(xlsxtest::filesIn(dir.path()), QStringList{"report.xlsx"});
}

TEST_F(ExportTest, TheSheetIsNamedAfterTheFile) {
    const QJsonObject book = exportAndRead("ReceivablesPayablesAgingAnalysis");
    // A worksheet name holds at most 31 characters, so the 32-character file name loses its last
    // letter.
    EXPECT_EQ(book[u"sheets"].toArray(), QJsonArray{"ReceivablesPayablesAgingAnalysi"});
}

TEST_F(ExportTest, AnEmptyGridGivesTheHeaderAndAnEmptyFooter) {
    // The model sees no rows only after reload.
    source.clear();
    source.reload();
    const QJsonObject book = exportAndRead();
    ASSERT_EQ(xlsxtest::rowCount(book), 2);
    EXPECT_EQ(captions(book).size(), 7);
    // The footer row has all seven cells empty, as no sum covers any value.
    EXPECT_EQ(xlsxtest::rowValues(book, 1), QStringList(7, QString()));
}

TEST_F(ExportTest, ATargetThatCannotBeCreatedLeavesEverythingAsItWas) {
    writeFile(path("report"), "a file, not a folder");
    try {
        // "report" is a plain file, so no directory "report" can hold aging.xlsx. The message
        // carries the system's reason.
        xlsx::exportGrid(model, path("report/aging.xlsx"), styles.sheet, gridFont);
        FAIL() << "exported below a plain file";
    } catch (const wt::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot create file \"%1\". Not a directory")
                                       .arg(path("report/aging.xlsx")));
    }
    EXPECT_EQ(xlsxtest::filesIn(dir.path()), QStringList{"report"});
}

using testsupport::FileSizeLimit;

TEST_F(ExportTest, AWriteThatFailsMidwayLeavesTheOldWorkbookAndNoTemporary) {
    writeFile(path("report.xlsx"), "the previous workbook");
    // 3000 more rows make the workbook outgrow the 16 KiB limit set below.
    for (int i = 0; i < 3000; ++i) {
        source.addRow({QString("Partner %1").arg(i), QDate(2024, 1, 1).addDays(i % 300),
                       QString("F%1").arg(i), i, i * 1.25, 4.97, i * 0.5});
    }
    source.reload();
    try {
        // The limit holds only inside this block, so the checks after it read and list files
        // without it. A write past it fails with the system's "File too large".
        const FileSizeLimit limit(16 * 1024);
        xlsx::exportGrid(model, path("report.xlsx"), styles.sheet, gridFont);
        FAIL() << "a write past the file-size limit was reported as success";
    } catch (const wt::Error& error) {
        EXPECT_EQ(
            error.message(),
            QStringLiteral("Cannot write file \"%1\". File too large").arg(path("report.xlsx")));
    }
    // The unchanged content and the single file show that the old workbook was not touched and
    // that the partial output is gone.
    EXPECT_EQ(contentOf(path("report.xlsx")), "the previous workbook");
    EXPECT_EQ(xlsxtest::filesIn(dir.path()), QStringList{"report.xlsx"});
}

// An export dropped at any point, as a window drops it on a stop: after
// some rows, once all are written, or once the workbook was packed but not
// yet put in place. It leaves no file, and an older workbook of that name as
// it was; the rows go out in slices.
TEST_F(ExportTest, AStoppedExportLeavesTheOldWorkbookAndNoTemporary) {
    // Enough rows that the first slice cannot hold them all.
    for (int i = 0; i < 3000; ++i)
        source.addRow({QString("Partner %1").arg(i), QDate(2024, 1, 1), QString("F%1").arg(i), i,
                       i * 1.25, 4.97, i * 0.5});
    source.reload();
    enum class DroppedAt { SomeRows, AllRows, Packed };
    struct Case {
        const char* name;
        DroppedAt at;
    };
    const Case cases[] = {
        {"after some rows", DroppedAt::SomeRows},
        {"when all rows are written", DroppedAt::AllRows},
        {"once the workbook is packed", DroppedAt::Packed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs once over an existing workbook and once with none, where nothing may be
        // left.
        for (const QString& existing : {QString("the previous workbook"), QString()}) {
            QFile::remove(path("report.xlsx"));
            if (!existing.isEmpty()) writeFile(path("report.xlsx"), existing.toUtf8());
            {
                xlsx::GridExport work(model, path("report.xlsx"), styles.sheet, gridFont);
                // A zero time budget still writes a first slice of at least one row and reports
                // the work as unfinished.
                EXPECT_FALSE(work.writeRows(std::chrono::milliseconds(0)));
                EXPECT_GT(work.rowsWritten(), 0);
                EXPECT_LT(work.rowsWritten(), work.rowCount());
                // Slices of 2 ms each until writeRows reports every row written.
                if (c.at != DroppedAt::SomeRows)
                    while (!work.writeRows(std::chrono::milliseconds(2))) {
                    }
                // The packing runs here, but the export is dropped before its result is put in
                // place.
                if (c.at == DroppedAt::Packed) work.packing()();
            }
            const QStringList left =
                existing.isEmpty() ? QStringList() : QStringList{"report.xlsx"};
            EXPECT_EQ(xlsxtest::filesIn(dir.path()), left);
            if (!existing.isEmpty()) {
                EXPECT_EQ(contentOf(path("report.xlsx")), existing.toUtf8());
            }
        }
    }
}

// The packing owns what it packs: run after the export was dropped (a stop
// while it runs), it still deletes its temporary file.
TEST_F(ExportTest, APackingLeftAloneDeletesItsTemporaryFile) {
    writeFile(path("report.xlsx"), "the previous workbook");
    std::function<void()> packing;
    {
        xlsx::GridExport work(model, path("report.xlsx"), styles.sheet, gridFont);
        while (!work.writeRows(std::chrono::milliseconds(2))) {
        }
        // The packing is copied out before work is destroyed, so it outlives the export.
        packing = work.packing();
    }
    // The old workbook and the temporary file.
    EXPECT_EQ(xlsxtest::filesIn(dir.path()).size(), 2);  // the temporary waits for the packing
    packing();
    // Resetting the function releases what the packing held.
    packing = nullptr;
    EXPECT_EQ(xlsxtest::filesIn(dir.path()), QStringList{"report.xlsx"});
    // Running the packing alone does not replace the old workbook.
    EXPECT_EQ(contentOf(path("report.xlsx")), "the previous workbook");
}

// As many rows as a sheet holds, computed instead of stored.
class CountingSource : public grid::DataSource {
  public:
    // Each row's value is its own index, computed on demand, so the rows take no memory.
    explicit CountingSource(int rows) : rows_(rows) {}
    int rowCount() const override { return rows_; }
    int columnCount() const override { return 1; }
    QString columnName(int) const override { return "n"; }
    FieldType columnType(int) const override { return FieldType::Integer; }
    bool isNull(int, int) const override { return false; }
    double number(int row, int) const override { return row; }
    qint64 integer(int row, int) const override { return row; }
    qint64 julianDay(int, int) const override { return 0; }
    qint64 msecs(int, int) const override { return 0; }
    bool boolean(int, int) const override { return false; }
    QString text(int, int) const override { return {}; }

  private:
    int rows_;
};

TEST_F(ExportTest, AReportLargerThanASheetIsRefusedBeforeAnythingIsWritten) {
    // 1,048,575 data rows plus the header and the footer make 1,048,577 sheet rows, one over the
    // 1,048,576 an XLSX worksheet allows.
    CountingSource rows(1048575);  // with the header and the footer, one too many
    grid::GridModel large(rows);
    large.setColumns({{"N", "n", 64}});
    writeFile(path("report.xlsx"), "the previous workbook");
    try {
        xlsx::exportGrid(large, path("report.xlsx"), styles.sheet, gridFont);
        FAIL() << "a report of 1,048,577 sheet rows was written";
    } catch (const wt::Error& error) {
        EXPECT_TRUE(
            error.message().startsWith("The report has 1,048,577 rows, more than the "
                                       "1,048,576 rows a worksheet holds"))
            << error.message().toStdString();
    }
    EXPECT_EQ(contentOf(path("report.xlsx")), "the previous workbook");
    EXPECT_EQ(xlsxtest::filesIn(dir.path()), QStringList{"report.xlsx"});
}

}  // namespace
