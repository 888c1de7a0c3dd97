// The grid printed as shown, read back from the PDF by poppler's tools.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

#include "core/errors.h"
#include "grid/gridmodel.h"
#include "grid/memorysource.h"
#include "grid/style.h"
#include "pdfreader.h"
#include "printout/gridprintout.h"
#include "printout/pdffile.h"
#include "tests/support/filesizelimit.h"

using namespace Qt::Literals::StringLiterals;

// With this overload, gtest shows a QString in failure messages as its quoted text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using grid::FieldType;
using grid::RowKind;

// Indices of the model's six columns, in the order Ledger's setColumns lists them.
enum Column { Partner, DocNumber, DocDate, Currency, Amount, DelayDays };

const QStringList partners = {"Alfa SRL", "Beta SA", "Gama Trans", "Delta"};

// A hundred and fifty documents of four partners in two currencies: pages
// of them, groups, and amounts of both signs summed.
struct Ledger {
    // Row i cycles through the four partners and gets a four-digit document number (i = 7 gives
    // "INV-0007"). Dates are one day apart from January 1, 2024, and every third row is in EUR.
    // The amount (i*37 % 1000)*1.25 - 300 takes both signs: i = 0 gives -300 and i = 10 gives
    // 162.5. The delay is i % 120.
    Ledger() : source(columns()), model(source) {
        for (int i = 0; i < 150; ++i)
            source.addRow({partners[i % 4], u"INV-%1"_s.arg(i, 4, 10, QChar(u'0')),
                           QDate(2024, 1, 1).addDays(i), i % 3 == 0 ? u"EUR"_s : u"LEI"_s,
                           (i * 37 % 1000) * 1.25 - 300, qint64(i % 120)});
        // A fixed US English locale makes dates, times and number separators match the expected
        // strings, such as "6/15/2024 2:30 PM".
        model.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        model.setColumns({{"Partner", "partener", 150},
                          {"DocNumber", "nr_doc", 110},
                          {"DocDate", "data_doc", 80},
                          {"Curr.", "moneda", 50},
                          {"Amount (R/P)", "suma", 100},
                          {"NoOfDelayDays", "zile", 105}});
        // The footer and the group footers both total the suma field, shown in the Amount column.
        model.setFooterSums({{"suma", Amount}});
        model.setGroupSums({{"suma", Amount}});
        even.background = QColor(0xD9EAF7);
        odd.background = QColor(0xBCDBF1);
        footer = {QColor(0xFFFFE1), QColor(0x000080), grid::designFont("Tahoma", -11, true)};
        sheet.setStyle(grid::StyleElement::ContentEven, &even);
        sheet.setStyle(grid::StyleElement::ContentOdd, &odd);
        sheet.setStyle(grid::StyleElement::Footer, &footer);
    }
    static std::vector<grid::MemoryColumn> columns() {
        return {{"partener", FieldType::Text}, {"nr_doc", FieldType::Text},
                {"data_doc", FieldType::Date}, {"moneda", FieldType::Text},
                {"suma", FieldType::Float},    {"zile", FieldType::Integer}};
    }

    grid::MemorySource source;
    grid::GridModel model;
    grid::Style even, odd, footer;
    grid::StyleSheet sheet;
};

const grid::ReportInfo report{
    "Receivables payables aging analysis",
    "Issued until 6/1/2024, Receipts/Payments until 6/15/2024, EUR at 4.97", "ana", "Demo & Co"};
// The fixed print time every page must show as "Printed by ana on 6/15/2024 2:30 PM".
const QDateTime printedAt(QDate(2024, 6, 15), QTime(14, 30));

class PrintoutTest : public ::testing::Test {
  protected:
    // Writes the PDF in slices of a millisecond, as a window's timer does.
    int print(const QString& name) {
        // Prints the current grid state and checks two things: every listed row was painted, and
        // the printout's page count equals what pdfinfo reads from the file. Returns the number of
        // slices the write took.
        printout::GridPrintout printout(ledger.model, ledger.sheet, grid::designFont("Tahoma", -11),
                                        report, printedAt);
        printout::PdfFile pdf(path(name), printout);
        int steps = 1;
        while (!pdf.step(std::chrono::milliseconds(1))) ++steps;
        EXPECT_EQ(printout.rowsPainted(), ledger.model.rowCount());
        EXPECT_EQ(printout.pageCount(), pdftest::pdfInfo(path(name)).pages);
        return steps;
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    // Hidden files are listed too, so a leftover partial file would show up in the folder check.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    Ledger ledger;
    QTemporaryDir folder;
};

// The listed row of the nth group row, top to bottom.
int groupRow(const grid::GridModel& model, int nth) {
    // nth is counted down at each group row and is zero-based. nth = 1 returns the listed index of
    // the second group row, and -1 means there are fewer group rows than that.
    for (int listed = 0; listed < model.rowCount(); ++listed)
        if (model.row(listed).kind == RowKind::Group && nth-- == 0) return listed;
    return -1;
}

// What the grid lists, top to bottom, as it should read on paper: a group
// row's caption, a document's number, a group footer's sum, then the
// footer's sum.
QStringList shownInOrder(const grid::GridModel& model) {
    QStringList shown;
    for (int listed = 0; listed < model.rowCount(); ++listed) {
        switch (model.row(listed).kind) {
            case RowKind::Group:
                shown << model.groupCaption(listed);
                break;
            case RowKind::Data:
                shown << model.cellText(listed, DocNumber);
                break;
            case RowKind::GroupFooter:
                shown << model.groupSumText(listed, Amount);
                break;
        }
    }
    // The grand total comes last because it prints after every row.
    return shown << model.footerSumText(Amount);
}

// The phrases appear in the text in this order, each as whole words.
void expectInOrder(const QStringList& pages, const QStringList& phrases) {
    // All pages are joined and split on whitespace, so a phrase matches only as consecutive whole
    // words. Each search resumes after the previous match: for example, "page 1 of 3" must be the
    // words "page", "1", "of", "3" in a row, after all earlier phrases. A missing phrase is a
    // fatal failure that stops checking the rest.
    const QStringList words = pages.join(u'\n').split(QRegularExpression(u"\\s+"_s));
    qsizetype at = 0;
    for (const QString& phrase : phrases) {
        const QStringList wanted = phrase.split(u' ');
        qsizetype found = -1;
        for (qsizetype i = at; i + wanted.size() <= words.size() && found < 0; ++i)
            if (words.mid(i, wanted.size()) == wanted) found = i;
        ASSERT_GE(found, 0) << "missing, or out of order: " << phrase.toStdString();
        at = found + wanted.size();
    }
}

TEST_F(PrintoutTest, PrintsTheGridAsShownPageAfterPage) {
    struct Case {
        const char* name;
        std::function<void(grid::GridModel&)> setUp;
        QString filterAndGrouping;
    };
    const Case cases[] = {
        {"as loaded", [](grid::GridModel&) {}, u"No filter. Not grouped."_s},
        {"filtered, grouped, one group collapsed",
         [](grid::GridModel& model) {
             model.setFilterValue(Currency, u"EUR"_s);
             model.setGrouping({Partner});
             model.expandAll();
             // Collapses the second group, so both expanded and collapsed groups are printed.
             model.setExpanded(groupRow(model, 1), false);
         },
         u"Filter: [Curr.] = 'EUR'. Grouped by: Partner."_s},
        {"grouped twice, sorted, all expanded",
         [](grid::GridModel& model) {
             model.setGrouping({Currency, Partner});
             model.clickSort(DocDate, false);
             model.clickSort(DocDate, false);
             model.expandAll();
         },
         u"No filter. Grouped by: Curr., Partner."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets grouping, filter and sort so one case's setup does not carry into the next.
        ledger.model.setGrouping({});
        ledger.model.clearFilter();
        ledger.model.setSort({});
        c.setUp(ledger.model);
        print(u"report.pdf"_s);
        const QStringList pages = pdftest::pageTexts(path(u"report.pdf"_s));
        const pdftest::PdfInfo info = pdftest::pdfInfo(path(u"report.pdf"_s));
        // The form-feed split must give as many pages as pdfinfo counts.
        ASSERT_EQ(pages.size(), info.pages);
        EXPECT_GT(info.pages, 1);
        EXPECT_TRUE(info.pageSize.contains(u"842 x 595 pts (A4)"_s)) << info.pageSize.toStdString();
        expectInOrder(pages, shownInOrder(ledger.model));
        // Every page must repeat, in this order: the header lines, the filter and grouping line,
        // the column titles, the printed-by line, and its own "page n of total".
        for (int page = 0; page < pages.size(); ++page) {
            SCOPED_TRACE(page);
            expectInOrder({pages[page]},
                          {report.title, report.company, report.parameters, c.filterAndGrouping,
                           u"DocNumber"_s, u"Printed by ana on 6/15/2024 2:30 PM"_s,
                           u"page %1 of %2"_s.arg(page + 1).arg(pages.size())});
        }
    }
}

TEST_F(PrintoutTest, ACollapsedGroupPrintsItsGroupRowAndSumsButNotItsRows) {
    ledger.model.setGrouping({Partner});
    ledger.model.expandAll();
    ledger.model.setExpanded(groupRow(ledger.model, 0), false);  // "Alfa SRL"
    print(u"report.pdf"_s);
    const QString text = pdftest::pageTexts(path(u"report.pdf"_s)).join(u'\n');
    EXPECT_TRUE(text.contains(u"Partner : Alfa SRL"_s));
    // With the first group collapsed, listed row 1 comes right after its group row, so it is that
    // group's footer.
    EXPECT_TRUE(text.contains(ledger.model.groupSumText(1, Amount))) << "its group footer";
    // Row 0 belongs to partner 0 % 4, the first partner; row 1 belongs to the second.
    EXPECT_FALSE(text.contains(u"INV-0000"_s)) << "a row of the collapsed group";
    EXPECT_TRUE(text.contains(u"INV-0001"_s)) << "a row of an expanded group";
}

// Twelve amount columns and a long partner name on a page's width: the type
// shrinks until every amount fits whole, the name ends in an ellipsis, and
// no word is painted over another.
TEST_F(PrintoutTest, NumbersAreNeverCutAndNothingIsPaintedOverAnother) {
    ledger.source.clear();
    ledger.source.addRow({u"A partner whose name is far longer than its column"_s, u"INV-1"_s,
                          QDate(2024, 5, 31), u"EUR"_s, -1234567890.5, qint64(3650)});
    ledger.source.addRow(
        {u"Beta SA"_s, u"INV-2"_s, QDate(2024, 6, 1), u"LEI"_s, 98765432.25, qint64(0)});
    ledger.source.reload();
    std::vector<grid::ColumnDef> columns = {{"Partner", "partener", 150},
                                            {"DocNumber", "nr_doc", 110}};
    std::vector<grid::SumItem> sums;
    // Each sum item takes the column index before the push, so it points at the Amount column
    // about to be added. The twelve sums land on columns 2 to 13.
    for (int i = 0; i < 12; ++i) {
        sums.push_back({"suma", int(columns.size())});
        columns.push_back({u"Amount %1"_s.arg(i), "suma", 100});
    }
    ledger.model.setColumns(columns);
    ledger.model.setFooterSums(sums);
    print(u"wide.pdf"_s);
    const QString text = pdftest::pageTexts(path(u"wide.pdf"_s)).join(u'\n');
    // Each value appears once in each of the twelve columns.
    EXPECT_EQ(text.count(u"-1234567890.5"_s), 12);
    EXPECT_EQ(text.count(u"98765432.25"_s), 12);
    // Column 2's total is -1234567890.5 + 98765432.25 = -1135802458.25.
    EXPECT_EQ(text.count(ledger.model.footerSumText(2)), 12) << "-1,135,802,458.25";
    EXPECT_TRUE(text.contains(u"\u2026"_s)) << "the long name shortened";
    for (const std::vector<pdftest::Word>& page : pdftest::pageWords(path(u"wide.pdf"_s)))
        for (size_t a = 0; a < page.size(); ++a)
            for (size_t b = a + 1; b < page.size(); ++b) {
                // Overlaps of half a point or less in either direction are tolerated, so words
                // that touch at their edges do not count.
                const QRectF overlap = page[a].box.intersected(page[b].box);
                EXPECT_FALSE(overlap.width() > 0.5 && overlap.height() > 0.5)
                    << page[a].text.toStdString() << " over " << page[b].text.toStdString();
            }
}

using testsupport::FileSizeLimit;

// Stopped after its first slice, failing to write midway, or changed under
// it: no PDF is left, the older file is as it was, and the reason is told.
TEST_F(PrintoutTest, AStoppedOrFailedPdfLeavesNoFileAndTheOlderOneAsItWas) {
    struct Case {
        const char* name;
        std::function<void(printout::PdfFile&)> interrupt;
        QString error;
    };
    const Case cases[] = {
        {"stopped", [](printout::PdfFile&) {}, {}},
        {"the disk full",
         [](printout::PdfFile& pdf) {
             // The limit is local to the lambda, so it ends before the older file is checked.
             const FileSizeLimit limit(4096);
             while (!pdf.step(std::chrono::milliseconds(1))) {
             }
         },
         u"Cannot write file \"%1\". File too large"_s},
        {"the grid changed",
         [this](printout::PdfFile& pdf) {
             ledger.model.setFilterValue(Currency, u"LEI"_s);
             pdf.step(std::chrono::milliseconds(1));
         },
         u"The grid changed while it was printed."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ledger.model.clearFilter();
        // Each case begins with an existing report.pdf holding known bytes, and must leave it
        // unchanged.
        QFile older(path(u"report.pdf"_s));
        ASSERT_TRUE(older.open(QIODevice::WriteOnly | QIODevice::Truncate));
        older.write("the older PDF");
        older.close();
        QString error;
        try {
            printout::GridPrintout printout(ledger.model, ledger.sheet, QFont(), report, printedAt);
            // The chosen name has no extension; pdfPath appends ".pdf", so this write targets
            // report.pdf.
            printout::PdfFile pdf(path(u"report"_s), printout);
            // A zero budget never finishes the file, so the first slice leaves work pending.
            ASSERT_FALSE(pdf.step(std::chrono::milliseconds(0)));
            // The interrupt runs inside the try, so pdf and printout are destroyed at the end of
            // the block, before the files are checked, whether or not a wt::Error was thrown.
            c.interrupt(pdf);
        } catch (const wt::Error& raised) {
            error = raised.message();
        }
        const QString shownPath = QDir::toNativeSeparators(path(u"report.pdf"_s));
        // The "stopped" case expects an empty message, meaning nothing was thrown. Only messages
        // containing %1 get the native path filled in.
        EXPECT_EQ(error, c.error.contains(u"%1"_s) ? c.error.arg(shownPath) : c.error);
        // Exactly one file remains, the older report.pdf; no partial or temporary file is left
        // behind.
        EXPECT_EQ(files(), QStringList{u"report.pdf"_s});
        ASSERT_TRUE(older.open(QIODevice::ReadOnly));
        EXPECT_EQ(older.readAll(), "the older PDF");
        older.close();
    }
}

TEST(PdfPath, EndsInPdf) {
    const struct {
        QString chosen;
        QString written;
    } cases[] = {
        {u"/tmp/report"_s, u"/tmp/report.pdf"_s},
        {u"/tmp/report.pdf"_s, u"/tmp/report.pdf"_s},
        {u"/tmp/REPORT.PDF"_s, u"/tmp/REPORT.PDF"_s},
        {u"/tmp/Q1.2024"_s, u"/tmp/Q1.2024.pdf"_s},
        {u"/tmp/report.xlsx"_s, u"/tmp/report.xlsx.pdf"_s},
    };
    // ".pdf" is appended unless the name already ends in it, in any case. Other extensions stay in
    // place: "report.xlsx" becomes "report.xlsx.pdf".
    for (const auto& c : cases) EXPECT_EQ(printout::pdfPath(c.chosen), c.written);
}

}  // namespace
