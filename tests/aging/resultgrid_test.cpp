// The result grid over the report: its columns, its sums and when it shows rows.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <tuple>

#include "agingfixture.h"
#include "gridview/datagrid.h"
#include "gridview/navigator.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "tests/support/finishwork.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {
namespace {

// Every helper and test in this file reads the grid through this reference to the global window's
// table view, so each one sees whatever grouping, widths or rows the current test has left on it.
grid::GridModel& view() { return fAccountsPayableReceivableAging->cxGrid1DBTableView1; }

// Scans every column, hidden ones included, and returns the first whose caption matches exactly.
// On no match it records a non-fatal failure and returns -1, so the test goes on and the later
// lookups with -1 fail too.
int columnCaptioned(const QString& caption) {
    for (int column = 0; column < view().columnCount(); ++column)
        if (view().columnDef(column).caption == caption) return column;
    ADD_FAILURE() << "no column " << caption.toStdString();
    return -1;
}

// Only group rows count, matched by the text of their group value. The grid must already be
// grouped, as with setGrouping; otherwise there is no group row, and the call fails and returns
// -1.
int listedRowOfGroup(const QString& partner) {
    for (int row = 0; row < view().rowCount(); ++row)
        if (view().row(row).kind == grid::RowKind::Group &&
            view().groupValue(row).toString() == partner)
            return row;
    ADD_FAILURE() << "no group " << partner.toStdString();
    return -1;
}

// The tip the footer shows under a column: the sum, when its cell cuts it.
QString footerTipUnder(int column) {
    // Scrolls the column into view, then sends the footer a ToolTip help event at the column's
    // centre, 8 pixels down. It returns the tooltip text, or empty when no tip is showing, which
    // the callers read as a sum that fits its cell.
    grid::DataGrid& grid = *fAccountsPayableReceivableAging->cxGrid1;
    // Scrolled sideways until the column stands at the left.
    QScrollBar* sideways =
        qobject_cast<QAbstractScrollArea*>(grid.rowsArea()->parentWidget())->horizontalScrollBar();
    // The scroll bar moves by the header's left edge minus 20. For example, a value of 0 and a
    // left edge of 300 give 280.
    sideways->setValue(sideways->value() + grid.headerRect(column).left() - 20);
    // The header rect is read again because the scroll moved it. A y of 8 keeps the point inside
    // the footer's top strip.
    const QPoint at(grid.headerRect(column).center().x(), 8);
    // This is an EXPECT, not an ASSERT, so the hover is still sent. A failure here means the tip
    // that follows came from a different spot.
    EXPECT_TRUE(grid.footer()->rect().contains(at)) << "the column is not in sight";
    QHelpEvent hover(QEvent::ToolTip, at, grid.footer()->mapToGlobal(at));
    QApplication::sendEvent(grid.footer(), &hover);
    // Only a tooltip that the help event showed is read; with none visible, an empty string is
    // returned.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

class ResultGridTest : public AgingTest {
  protected:
    void SetUp() override {
        AgingTest::SetUp();
        // The base SetUp runs first. The US English locale makes sums read like "1,730.00": comma
        // thousands separators and a point for decimals.
        view().setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

// Each column by caption, the report field it shows and its width, in order.
TEST_F(ResultGridTest, ColumnsShowTheirFieldsInTheirDesignedOrderAndWidths) {
    using Shown = std::tuple<QString, QString, int>;
    // Each entry is caption, field name and width, in the order the visible columns appear.
    const std::vector<Shown> expected = {
        {u"Partner"_s, u"partener"_s, 150},
        {u"DocDate"_s, u"data_doc"_s, 80},
        {u"DocType"_s, u"tip_doc"_s, 65},
        {u"DocNumber"_s, u"nr_doc"_s, 110},
        {u"RP"_s, u"rp"_s, 40},
        {u"DueDate"_s, u"data_scadenta"_s, 80},
        {u"NoOfDelayDays"_s, u"nr_zile_scadenta_intirz"_s, 105},
        {u"DocValue"_s, u"val_mon"_s, 90},
        {u"Curr."_s, u"moneda"_s, 50},
        {u"ExchangeRate"_s, u"curs"_s, 90},
        {u"DocValue (RON)"_s, u"val_mon_lei"_s, 100},
        {u"Amount (R/P)"_s, u"rest_mon_com"_s, 100},
        {u"1-30 DaysDelay"_s, u"rest_mon_com_1_30"_s, 110},
        {u"31-60 DaysDelay"_s, u"rest_mon_com_31_60"_s, 110},
        {u"61-90 DaysDelay"_s, u"rest_mon_com_61_90"_s, 110},
        {u"1-30 (repCurr) DaysDelay"_s, u"rest_mon_com_1_30_mon_raportare"_s, 160},
        {u"31-60 (repCurr) DaysDelay"_s, u"rest_mon_com_31_60_mon_raportare"_s, 160},
        {u"61-90 (repCurr) DaysDelay"_s, u"rest_mon_com_61_90_mon_raportare"_s, 160},
    };
    // The columns are read after a Search, so sourceColumn can be checked against the report's
    // actual result columns.
    searchAtFixtureDay();
    std::vector<Shown> shown;
    for (int column : view().visibleColumns()) {
        const grid::ColumnDef& def = view().columnDef(column);
        shown.emplace_back(def.caption, def.fieldName, def.width);
        // A negative source column means the column's field is missing from the report's results.
        EXPECT_GE(view().sourceColumn(column), 0) << def.fieldName.toStdString();
    }
    // Vector equality checks the count and the order as well as the values, so a moved or extra
    // visible column fails.
    EXPECT_EQ(shown, expected);
}

// Fixture with the defaults: A1 1000 LEI (600 open, 1-30), B1 -250 LEI
// (61-90), G1 200 EUR at 4.9 (31-60, 5.00 at the month's end).
TEST_F(ResultGridTest, FooterAndGroupFootersSumUnderTheirColumnsOnly) {
    struct Case {
        QString caption;
        QString footer;
        QString alfaGroup;
    };
    // An empty footer means the column shows no sum. DocValue (RON) is 1000 + (-250) + 200 × 4.9 =
    // 1730. The 31-60 reporting-currency sum is 200 × 5.00 = 1000, at rate 1. The Alfa group holds
    // only A1's 1000 and 600.
    const Case cases[] = {
        {u"DocValue (RON)"_s, u"1,730.00"_s, u"1,000.00"_s},
        {u"1-30 (repCurr) DaysDelay"_s, u"600.00"_s, u"600.00"_s},
        {u"31-60 (repCurr) DaysDelay"_s, u"1,000.00"_s, u"0.00"_s},
        {u"61-90 (repCurr) DaysDelay"_s, u"-250.00"_s, u"0.00"_s},
        {u"1-30 DaysDelay"_s, {}, {}},
        {u"31-60 DaysDelay"_s, {}, {}},
        {u"Amount (R/P)"_s, {}, {}},
    };
    searchAtFixtureDay();
    // Grouping by Partner creates the group rows that listedRowOfGroup looks for, and that
    // groupSumText reads.
    view().setGrouping({columnCaptioned(u"Partner"_s)});
    // The grouping stays the same inside the loop, so the row index found once holds for every
    // case.
    const int alfa = listedRowOfGroup(u"Alfa SRL"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const int column = columnCaptioned(c.caption);
        EXPECT_EQ(view().footerSumText(column), c.footer);
        EXPECT_EQ(view().groupSumText(alfa, column), c.alfaGroup);
    }
}

// However narrow its column, the footer's sum shows whole after a Search.
TEST_F(ResultGridTest, ASearchWidensAColumnItsSumWouldCut) {
    const int column = columnCaptioned(u"DocValue (RON)"_s);
    // The width is set before the Search, so the only thing that can widen the column is the
    // Search itself.
    view().setColumnWidth(column, 30);
    searchAtFixtureDay();
    // This is an ASSERT: with an empty sum there would be nothing to cut, and the tip check would
    // pass for nothing.
    ASSERT_FALSE(view().footerSumText(column).isEmpty());
    EXPECT_GT(view().columnDef(column).width, 30);
    EXPECT_EQ(footerTipUnder(column), QString()) << "the sum is cut";
}

TEST_F(ResultGridTest, RowsFollowTheReportQuery) {
    // Before any Search the report is not open, so the grid has no rows.
    EXPECT_EQ(view().recordCount(), 0);
    searchAtFixtureDay();
    EXPECT_EQ(view().recordCount(), 3);
    // B2 is 40 LEI at rate 1, due after the fixture day. Only the next Search brings it into the
    // grid.
    exec(
        u"insert into doc_partener (partener, urm_incasare, tip_doc, tip_doc_fel, nr_doc, "
        u"data_doc, "
        "data_scadenta, moneda, curs, val_mon) values ('Beta PF', true, 'FCT', 'factura', 'B2', "
        "'2024-06-01', '2024-07-01', 'LEI', 1, 40)"_s);
    searchAtFixtureDay();
    EXPECT_EQ(view().recordCount(), 4);
    // The footer goes from 1730 to 1770 with B2's 40 added.
    EXPECT_EQ(view().footerSumText(columnCaptioned(u"DocValue (RON)"_s)), u"1,770.00"_s);
    fAccountsPayableReceivableAging->close();
    EXPECT_EQ(view().recordCount(), 0);
    // After close the footer shows no sum at all, not "0.00".
    EXPECT_EQ(view().footerSumText(columnCaptioned(u"DocValue (RON)"_s)), QString());
}

// Clicks the navigator's Refresh button, then waits through finishWork for the work it started, so
// the checks that follow see the finished state.
void pressRefresh() {
    QTest::mouseClick(fAccountsPayableReceivableAging->cxGrid1->navigator()->button(
                          grid::NavigatorButton::Refresh),
                      Qt::LeftButton);
    testsupport::finishWork(*fAccountsPayableReceivableAging);
}

// Only a Search opens the report: Refresh re-reads what is shown, and with
// nothing shown there is nothing to re-read.
TEST_F(ResultGridTest, NavigatorRefreshRereadsAnOpenReportAndLeavesAClosedOneClosed) {
    const pg::Query& report = fAccountsPayableReceivableAging->dsview_rest_mon_com_ps_rl;
    pressRefresh();
    EXPECT_FALSE(report.isOpen()) << "before the first Search";
    EXPECT_EQ(view().recordCount(), 0);

    searchAtFixtureDay();
    // A1 goes from 1000 to 2000. After Refresh the footer is 1730 + 1000 = 2730, which shows that
    // Refresh reads the database again.
    exec(u"update doc_partener set val_mon = 2000 where nr_doc = 'A1'"_s);
    pressRefresh();
    EXPECT_EQ(view().footerSumText(columnCaptioned(u"DocValue (RON)"_s)), u"2,730.00"_s);

    fAccountsPayableReceivableAging->close();
    // Showing the window again must not reopen the report that close dropped.
    fAccountsPayableReceivableAging->show();
    pressRefresh();
    EXPECT_FALSE(report.isOpen()) << "after the window was closed";
    EXPECT_EQ(view().recordCount(), 0);
    EXPECT_EQ(dialogs.errors, QStringList());
}

// Refresh is the Search of the rows shown: after another user's Search with
// another currency, rate and dates, and with other values typed since, it
// shows the rows of this window's parameters and names them.
TEST_F(ResultGridTest, RefreshAfterAnotherUsersSearchShowsTheRowsOfItsOwnParameters) {
    TfAccountsPayableReceivableAging& window = *fAccountsPayableReceivableAging;
    searchFor(u"EUR"_s, u"4.97"_s);
    const QString shown = u"EUR 4.97 2024-06-15 2024-06-15"_s;
    // Concatenates the four parameters as the parameter table holds them, so a single string
    // compares them all at once.
    const QString rowsShown =
        u"select moneda_raportare || ' ' || curs_raportare || ' ' || "
        u"data_sf || ' ' || data_sf_f from data_list"_s;
    ASSERT_EQ(scalar(rowsShown), shown);
    // Stands for another session's Search: the parameter table now holds other values than the
    // rows on screen.
    exec(
        u"update data_list set moneda_raportare = 'USD', curs_raportare = 3.21, "
        u"data_sf = '2024-05-01', data_sf_f = '2024-05-02'"_s);
    // Values typed after the Search must not reach Refresh.
    window.cxButtonEditCurrency->setText(u"GBP"_s);
    window.EditExchange->setText(u"2"_s);
    // The row count is taken before Refresh so it can be compared with the count after.
    const int rows = view().recordCount();
    pressRefresh();
    EXPECT_EQ(dialogs.errors, QStringList());
    pg::Query& report = window.dsview_rest_mon_com_ps_rl;
    ASSERT_TRUE(report.isOpen());
    EXPECT_EQ(view().recordCount(), rows);
    for (int row = 0; row < report.rowCount(); ++row) {
        report.setCurrentRow(row);
        EXPECT_EQ(report.asText(u"moneda_raportare"_s), u"EUR"_s);
        EXPECT_EQ(report.asFloat(u"curs_raportare"_s), 4.97);
    }
    const std::optional<aging::ReportParameters> parameters =
        window.reportSession.shownParameters();
    ASSERT_TRUE(parameters);
    EXPECT_EQ(*parameters, (aging::ReportParameters{fixtureDay(), fixtureDay(), u"EUR"_s, 4.97}));
    // The table holds EUR 4.97 again, so Refresh writes back the parameters of the rows on screen,
    // not the other user's values.
    EXPECT_EQ(scalar(rowsShown), shown);
}

}  // namespace
}  // namespace agingtest
