// Values PostgreSQL holds that a double or a QDate cannot, read through the
// report's own query into the grid and the workbook (hostile-rows.sql).
#include <QFont>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>

#include "agingfixture.h"
#include "grid/clipboard.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "tests/support/finishwork.h"
#include "tests/support/testcluster.h"
#include "tests/xlsx/workbookreader.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {
namespace {

// The grid's model in the report window; every helper below reads it, so each sees the filters,
// sort and value filter in force at that moment.
grid::GridModel& view() { return fAccountsPayableReceivableAging->cxGrid1DBTableView1; }

// Finds a column by a linear scan of captions; on no match it records a non-fatal failure and
// returns -1, so the test goes on and names the caption instead of stopping.
int column(const QString& caption) {
    for (int column = 0; column < view().columnCount(); ++column)
        if (view().columnDef(column).caption == caption) return column;
    ADD_FAILURE() << "no column " << caption.toStdString();
    return -1;
}

QStringList shown(const QString& caption) {
    QStringList texts;
    // column() is looked up again for every row, so a wrong caption adds one failure per row, and
    // none when the grid has no rows.
    for (int row = 0; row < view().rowCount(); ++row)
        texts << view().cellText(row, column(caption));
    return texts;
}

class HostileRowsTest : public AgingTest {
  protected:
    // The hostile rows are loaded as superuser after the fixture's own setup. The US locale fixes
    // the texts expected below, such as "6/1/2024" and "10,000,...". The "h%" filter leaves the
    // four H rows, and the sort by DocDate puts them in the order the assertions list.
    void SetUp() override {
        AgingTest::SetUp();
        testsupport::superuserExecFile(database, u"tests/aging/hostile-rows.sql"_s);
        view().setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        searchFor(u"Lei"_s, u"1"_s);
        // Stops here if the Search failed, rather than letting every later check fail with no
        // cause shown.
        ASSERT_EQ(dialogs.errors, QStringList());
        view().setFilterValue(column(u"DocNumber"_s), u"h%"_s);
        view().clickSort(column(u"DocDate"_s), false);
    }
};

TEST_F(HostileRowsTest, TheGridShowsEveryValueAsTheDatabaseHoldsItAndSortsTheInfinitiesLast) {
    EXPECT_EQ(shown(u"DocNumber"_s), (QStringList{u"H2"_s, u"H3"_s, u"H4"_s, u"H1"_s}));
    EXPECT_EQ(shown(u"DocDate"_s),
              (QStringList{u"-infinity"_s, u"11/24/4714 BC"_s, u"6/1/2024"_s, u"infinity"_s}));
    // 9999999999999999.99 has more significant digits than a double holds, so seeing it whole
    // shows that the value was not carried as a double.
    EXPECT_EQ(shown(u"DocValue"_s),
              (QStringList{u"9999999999999999.99"_s, u"-9999999999999993.98"_s, u"1.5"_s,
                           u"9999999999999999.99"_s}));
    EXPECT_EQ(shown(u"Amount (R/P)"_s), (QStringList{u"0.01"_s, u"-9999999999999993.98"_s, u"NaN"_s,
                                                     u"9999999999999999.99"_s}));
    // The footers are compared as the text the grid shows: the RON sum keeps its cents at a size
    // where a double could not, and one bucket's sum is expected to read "NaN".
    const std::pair<QString, QString> footers[] = {
        {u"DocValue (RON)"_s, u"10,000,000,000,000,007.50"_s},
        {u"1-30 (repCurr) DaysDelay"_s, u"NaN"_s},
        {u"31-60 (repCurr) DaysDelay"_s, u"6.01"_s},
        {u"61-90 (repCurr) DaysDelay"_s, u"0.01"_s},
    };
    for (const auto& [caption, sum] : footers)
        EXPECT_EQ(view().footerSumText(column(caption)), sum) << caption.toStdString();
}

TEST_F(HostileRowsTest, TheFilterTheValueFilterAndTheClipboardTakeTheExactValues) {
    const int docValue = column(u"DocValue"_s);
    // Both H2 and H1 hold exactly this value, so the filter keeps both.
    view().setFilterValue(docValue, u"9999999999999999.99"_s);
    EXPECT_EQ(shown(u"DocNumber"_s), (QStringList{u"H2"_s, u"H1"_s}));
    // Rounded to doubles, this value and 9999999999999999.99 would be equal; matching no row shows
    // that the filter compares exact values.
    view().setFilterValue(docValue, u"10000000000000000"_s);
    EXPECT_EQ(view().recordCount(), 0) << "a double would take it for the largest amount";
    view().setFilterValue(docValue, QString());
    // A lowercase "nan" matches the cell shown as "NaN", and "Infinity" below matches "infinity";
    // each filter is cleared before the next so only the DocNumber filter stays.
    view().setFilterValue(column(u"Amount (R/P)"_s), u"nan"_s);
    EXPECT_EQ(shown(u"DocNumber"_s), QStringList{u"H4"_s});
    view().setFilterValue(column(u"Amount (R/P)"_s), QString());
    view().setFilterValue(column(u"DocDate"_s), u"Infinity"_s);
    EXPECT_EQ(shown(u"DocNumber"_s), QStringList{u"H1"_s});
    view().setFilterValue(column(u"DocDate"_s), QString());

    QStringList dates;
    for (const QVariant& value : view().distinctValues(column(u"DocDate"_s)))
        dates << view().valueText(column(u"DocDate"_s), value);
    // The distinct dates keep the database order: -infinity and the day in 4714 BC first, infinity
    // last.
    EXPECT_EQ(dates.mid(0, 2), (QStringList{u"-infinity"_s, u"11/24/4714 BC"_s}));
    EXPECT_EQ(dates.last(), u"infinity"_s);
    // Picks the last distinct DocValue, the largest; keeping H2 and H1 shows that the largest
    // value sorts last.
    view().setValueFilter(docValue, std::vector<QVariant>{view().distinctValues(docValue).back()});
    EXPECT_EQ(shown(u"DocNumber"_s), (QStringList{u"H2"_s, u"H1"_s}));

    // The copied rows are tab-separated text, so the exact value is checked between tabs.
    const QString copied = grid::copyRows(view(), 0, nullptr, QFont()).text;
    EXPECT_TRUE(copied.contains(u"-infinity\t"_s)) << copied.toStdString();
    EXPECT_TRUE(copied.contains(u"\t9999999999999999.99\t"_s)) << copied.toStdString();
}

// A cell holds 15 digits of a number and no day before 1900: such values go
// to the workbook as the text the grid shows, and sums over them as values
// (a formula would add up the numbers alone).
TEST_F(HostileRowsTest, TheWorkbookHoldsWhatACellCannotAsTheTextThatSaysIt) {
    const QTemporaryDir folder;
    dialogs.saveAnswer = folder.filePath(u"report.xlsx"_s);
    fAccountsPayableReceivableAging->Button1->click();
    testsupport::finishWork(*fAccountsPayableReceivableAging);
    ASSERT_EQ(dialogs.informations, QStringList{u"OK"_s});
    const QJsonObject book = xlsxtest::readWorkbook(folder.filePath(u"report.xlsx"_s));
    // A header row, the four data rows and a footer row of sums, which is row 5 below.
    ASSERT_EQ(xlsxtest::rowCount(book), 6);
    // Sheet column positions for the grid's current visible columns; a change to the visible
    // columns moves them.
    const int docDate = 1, docValue = 7, inRon = 10, due31 = 16;
    // The empty entry is the 2024 row, a date a cell can hold, so it is skipped; the BC day is
    // written in day.month.year form, unlike the grid's US text.
    const QStringList dates = {u"-infinity"_s, u"24.11.4714 BC"_s, {}, u"infinity"_s};
    for (int row = 1; row <= 4; ++row) {
        SCOPED_TRACE(row);
        if (!dates[row - 1].isEmpty()) {
            EXPECT_EQ(xlsxtest::cellAt(book, row, docDate)[u"value"].toString(), dates[row - 1]);
            EXPECT_EQ(xlsxtest::cellAt(book, row, docDate)[u"type"].toString(), u"s"_s);
        }
    }
    EXPECT_EQ(xlsxtest::cellAt(book, 1, docValue)[u"value"].toString(), u"9999999999999999.99"_s);
    // An amount a cell can hold stays a number.
    EXPECT_EQ(xlsxtest::cellAt(book, 3, docValue)[u"value"].toDouble(), 1.5);
    EXPECT_EQ(xlsxtest::cellAt(book, 5, inRon)[u"value"].toString(),
              u"10,000,000,000,000,007.50"_s);
    // The bucket sum is a stored value, not a SUBTOTAL formula.
    const QJsonObject bucket = xlsxtest::cellAt(book, 5, due31);
    EXPECT_EQ(bucket[u"value"].toDouble(), 6.01);
    EXPECT_FALSE(bucket[u"formula"].toString().startsWith(u"=SUBTOTAL("_s))
        << bucket[u"formula"].toString().toStdString();
}

}  // namespace
}  // namespace agingtest
