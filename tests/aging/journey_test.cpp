// Journeys through the aging window on the demo company, as an accountant
// takes them at month end: Search, filter, group, Search again with other
// parameters, export. Every step checks what the window shows, against the
// database's own answer for the parameters and against the exported sheet.
#include "journey.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "app/u_fMenuTalvor.h"
#include "gridview/datagrid.h"
#include "gridview/filterpopups.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/dateedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "reports/aging/u_fCurrency.h"
#include "tests/support/finishwork.h"

using namespace Qt::Literals::StringLiterals;
using grid::NavigatorButton;

namespace agingtest {
namespace {

// The database-side condition the tests pair with "%alf%" typed into the Partner filter cell.
// databaseAnswer gets the same rows through it without the client's query.
const QString partnerHasAlf = u"partener ilike '%alf%'"_s;

// A click on a menu entry, as the user chooses it in the main window's tree.
void chooseInMenu(TfMenuTalvor& menu, const QString& entry) {
    // Entries under collapsed branches have an empty visualItemRect, so the tree is expanded first
    // to make every entry clickable.
    menu.TreeView1->expandAll();
    const QList<QTreeWidgetItem*> found =
        menu.TreeView1->findItems(entry, Qt::MatchExactly | Qt::MatchRecursive);
    // Exactly one match is required, so the click cannot land on a same-named entry elsewhere in
    // the tree. ASSERT_EQ returns from this void helper on failure, before the click.
    ASSERT_EQ(found.size(), 1) << entry.toStdString();
    // visualItemRect is in viewport coordinates, hence the click goes to the viewport rather than
    // to the tree widget itself.
    QTest::mouseClick(menu.TreeView1->viewport(), Qt::LeftButton, {},
                      menu.TreeView1->visualItemRect(found[0]).center());
}

TEST_F(JourneyTest, SearchFilterThenSearchAgainWithOtherDatesAndRate) {
    // today.addDays(1 - today.day()) is the first of the month. For example, on the 17th it adds
    // -16 days.
    searchWith(today.addDays(1 - today.day()), today, u"1"_s);
    expectGridShows(databaseAnswer(u"true"_s, u"1"_s));
    // After a Search the navigator stands on the first record, counted 1-based against the view's
    // record count.
    EXPECT_EQ(navigatorText(), u"1 of %1"_s.arg(view().recordCount()));

    typeFilter(u"Partner"_s, u"%alf%"_s);
    expectGridShows(databaseAnswer(partnerHasAlf, u"1"_s));
    EXPECT_TRUE(gridWidget().filterBox()->isVisible());
    EXPECT_EQ(view().filterDescription(), u"[Partner] like '%alf%'"_s);

    // The Partner filter typed above is still set, so the database answer below is taken with the
    // same condition and the new rate.
    searchWith(today.addDays(-45), today.addDays(-40), u"4.97"_s);
    const DatabaseAnswer answer = databaseAnswer(partnerHasAlf, u"4.97"_s);
    // These preconditions on the demo data stop the test if the parameters select nothing.
    // Otherwise the later equalities could pass on empty lists and zero sums.
    ASSERT_FALSE(answer.documents.isEmpty()) << "the demo has open documents of Alfa then";
    ASSERT_NE(answer.repCurr1to30, u"0.00"_s) << "and amounts the rate converts";
    expectGridShows(answer);
    EXPECT_EQ(filterCellText(u"Partner"_s), u"%alf%"_s);
    EXPECT_TRUE(gridWidget().filterBox()->isVisible());
    EXPECT_EQ(view().filterDescription(), u"[Partner] like '%alf%'"_s);
    EXPECT_EQ(navigatorText(), u"1 of %1"_s.arg(answer.documents.size()));

    // Typing an empty text clears the filter; the answer is then taken with the condition true,
    // over every row.
    typeFilter(u"Partner"_s, {});
    expectGridShows(databaseAnswer(u"true"_s, u"4.97"_s));
    EXPECT_FALSE(gridWidget().filterBox()->isVisible());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
}

// Another Search changes the days of delay and the converted amounts of every
// document, and drops the ones issued later, also of the partners before:
// the focus stays on its document, though at another row of the report.
TEST_F(JourneyTest, SearchWithOtherDatesAndRateKeepsTheFocusedDocument) {
    searchWith(today.addDays(-11), today, u"1"_s);
    typeFilter(u"Partner"_s, u"%alf%"_s);
    // Row 1 is the second listed document under the filter. Both its text and its row in the
    // report are kept for comparison after the next Search.
    view().setFocusedRow(1);
    const QString focused = listedDocuments().value(1);
    const int reportRowBefore = view().focusedDataRow();

    searchWith(today.addDays(-72), today, u"4.97"_s);

    const QStringList listed = listedDocuments();
    ASSERT_TRUE(listed.contains(focused)) << focused.toStdString();
    // The data row must differ, so the checks below show the focus following the document rather
    // than staying at the same report row.
    ASSERT_NE(view().row(int(listed.indexOf(focused))).dataRow, reportRowBefore)
        << "the document is at another row of the report";
    EXPECT_EQ(listed.value(view().focusedRow()), focused);
    // The navigator counts from 1, so the position is the list index plus one.
    EXPECT_EQ(navigatorText(), u"%1 of %2"_s.arg(listed.indexOf(focused) + 1).arg(listed.size()));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
}

TEST_F(JourneyTest, GroupCollapseFilterSearchAgainThenExportWritesWhatTheGridLists) {
    searchWith(today.addDays(1 - today.day()), today, u"1"_s);
    dragHeaderToGroupByBox(u"Partner"_s);
    // grouping() holds column indices, here only the Partner column's.
    ASSERT_EQ(view().grouping(), std::vector<int>{columnCaptioned(u"Partner"_s)});
    view().collapseAll();
    const int partners = listedGroupRows();
    // Collapsed, each partner contributes exactly a group row and a footer row. For example, 3
    // partners give 6 rows.
    EXPECT_EQ(view().rowCount(), 2 * partners) << "a group row and its footer each";

    typeFilter(u"Curr."_s, u"eur"_s);
    // Only the footer sums can be compared here, since the collapsed groups list no documents.
    expectFooterShows(databaseAnswer(u"moneda = 'EUR'"_s, u"1"_s));
    EXPECT_EQ(listedDocuments(), QStringList()) << "the groups stay collapsed";
    // Grouping and filter set before this Search are checked to survive it.
    searchWith(today.addDays(-30), today.addDays(-10), u"4.95"_s);
    EXPECT_EQ(view().grouping(), std::vector<int>{columnCaptioned(u"Partner"_s)});
    EXPECT_EQ(filterCellText(u"Curr."_s), u"eur"_s);
    const DatabaseAnswer answer = databaseAnswer(u"moneda = 'EUR'"_s, u"4.95"_s);
    ASSERT_FALSE(answer.documents.isEmpty());
    expectFooterShows(answer);
    EXPECT_EQ(listedDocuments(), QStringList()) << "collapsed groups stay collapsed";
    press(NavigatorButton::Last);
    EXPECT_EQ(view().focusedDataRow(), view().row(view().focusedRow()).dataRow);
    EXPECT_GE(view().focusedDataRow(), 0) << "Last lands on a document, not on a footer";
    // For the listed documents to end with the database's last one, the group holding it must now
    // list its rows while the others stay collapsed.
    EXPECT_EQ(listedDocuments().last(), answer.documents.last());
    // Both placeholders are %1, so one arg fills both. For example, 12 documents give "12 of 12".
    EXPECT_EQ(navigatorText(), u"%1 of %1"_s.arg(answer.documents.size()));

    const QJsonObject book = exportWorkbook();
    // The export expands every group, writes what the grid then lists, and
    // leaves the groups expanded.
    for (int row = 0; row < view().rowCount(); ++row) {
        // Only group rows carry an expanded state; document and footer rows are skipped.
        if (view().row(row).kind == grid::RowKind::Group) {
            EXPECT_TRUE(view().isExpanded(row));
        }
    }
    expectGridShows(answer);
    // The sheet is compared with what the grid lists after the export, not before, since the
    // export expanded the groups.
    EXPECT_EQ(sheetRows(book), sheetOfGrid());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
}

// The checked values of a column's header filter, picked in its drop-down.
void checkInHeaderFilter(const QString& caption, const QStringList& values) {
    const int column = columnCaptioned(caption);
    // The pointer is moved onto the header before the click, as a user's pointer would be, and the
    // click then goes to the filter button's rect inside that header.
    QTest::mouseMove(gridWidget().header(), gridWidget().headerRect(column).center());
    QTest::mouseClick(gridWidget().header(), Qt::LeftButton, {},
                      gridWidget().headerFilterButton(column).center());
    grid::ValueFilterPopup* popup = gridWidget().valueFilterPopup();
    ASSERT_NE(popup, nullptr);
    // Each value is set, not only the wanted ones, so a value checked earlier and not in the list
    // ends unchecked.
    for (int i = 0; i < popup->valueCount(); ++i)
        popup->setChecked(i, values.contains(popup->valueText(i)));
    popup->accept();
}

TEST_F(JourneyTest, SortHeaderFilterRefreshAndLast) {
    searchWith(today, today, u"1"_s);
    clickHeader(u"DocDate"_s);
    // A single click on the header gives ascending order.
    EXPECT_EQ(view().sortOrder(columnCaptioned(u"DocDate"_s)), grid::SortOrder::Ascending);
    checkInHeaderFilter(u"Curr."_s, {u"EUR"_s});
    EXPECT_EQ(view().filterDescription(), u"[Curr.] = 'EUR'"_s);
    EXPECT_TRUE(gridWidget().filterBox()->isVisible());
    // Sorted by date; a sort is stable, so the report's order holds within a day.
    const auto byDate = [&] {
        // The lambda reads the database anew on each call, so after the insert below it includes
        // the new document.
        DatabaseAnswer answer = databaseAnswer(u"moneda = 'EUR'"_s, u"1"_s);
        std::stable_sort(answer.documents.begin(), answer.documents.end(),
                         [](const QString& a, const QString& b) {
                             // section(u'|', 3) takes the fourth field of
                             // "partner|type|number|date", the date. For example, "P|FCT|7|D"
                             // gives "D".
                             return a.section(u'|', 3) < b.section(u'|', 3);
                         });
        return answer;
    };
    expectGridShows(byDate());

    // The new document is in EUR and issued yesterday. It therefore passes both the Curr. filter
    // and a Search issued until today, and Refresh must bring it in.
    exec(
        u"insert into doc_partener (partener, urm_incasare, tip_doc, tip_doc_fel, nr_doc, "
        u"data_doc, data_scadenta, moneda, curs, val_mon) values ('Alfa Distributie SRL', true, "
        u"'FCT', 'factura', 'J-NEW', current_date - 1, current_date + 30, 'EUR', 4.97, 1234.56)"_s);
    press(NavigatorButton::Refresh);
    EXPECT_EQ(view().sortOrder(columnCaptioned(u"DocDate"_s)), grid::SortOrder::Ascending);
    EXPECT_EQ(view().filterDescription(), u"[Curr.] = 'EUR'"_s);
    const DatabaseAnswer refreshed = byDate();
    ASSERT_TRUE(refreshed.documents.join(u'\n').contains(u"J-NEW"_s));
    expectGridShows(refreshed);

    press(NavigatorButton::Last);
    EXPECT_EQ(listedDocuments().last(), refreshed.documents.last());
    // With no grouping the last row of the view is a document, so Last focuses the data row of
    // rowCount() - 1.
    EXPECT_EQ(view().focusedDataRow(), view().row(view().rowCount() - 1).dataRow);
    EXPECT_EQ(navigatorText(), u"%1 of %1"_s.arg(refreshed.documents.size()));

    // A new Search keeps the sort, the filter and the focused document.
    QTest::mouseClick(window().Button2, Qt::LeftButton);
    testsupport::finishWork(window());
    expectGridShows(refreshed);
    EXPECT_EQ(navigatorText(), u"%1 of %1"_s.arg(refreshed.documents.size()));
    // The focus stays on the last row, the same document Last chose before the Search.
    EXPECT_EQ(view().focusedRow(), view().rowCount() - 1);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
}

// The first group row with this caption, or -1 when none is listed. The caller asserts it is
// found.
int listedRowOfGroup(const QString& caption) {
    for (int row = 0; row < view().rowCount(); ++row)
        if (view().row(row).kind == grid::RowKind::Group && view().groupCaption(row) == caption)
            return row;
    return -1;
}

// The captions of expanded group rows, in listed order, for comparing expansion before and after a
// Search.
QStringList expandedGroups() {
    QStringList expanded;
    for (int row = 0; row < view().rowCount(); ++row)
        if (view().row(row).kind == grid::RowKind::Group && view().isExpanded(row))
            expanded << view().groupCaption(row);
    return expanded;
}

TEST_F(JourneyTest, CloseWithFilterAndGroupsThenOpenFromTheMenuSearchAndExport) {
    TfMenuTalvor menu;
    menu.show();
    // The menu panel is shown too, so that the tree in it can take the click in chooseInMenu.
    menu.PanelMenu->show();
    searchWith(today, today, u"1"_s);
    typeFilter(u"Partner"_s, u"%a%"_s);
    dragHeaderToGroupByBox(u"Curr."_s);
    // Group captions read "column : value", as in "Curr. : EUR".
    const int eur = listedRowOfGroup(u"Curr. : EUR"_s);
    ASSERT_GE(eur, 0);
    // Only the EUR group is expanded, so the later check can tell a restored expansion from one
    // that expands everything.
    QTest::mouseClick(gridWidget().rowsArea(), Qt::LeftButton, {},
                      gridWidget().expandButtonRect(eur).center());
    EXPECT_EQ(expandedGroups(), QStringList{u"Curr. : EUR"_s});

    window().close();
    EXPECT_EQ(view().rowCount(), 0) << "a closed window shows no rows";
    EXPECT_EQ(view().footerSumText(columnCaptioned(u"DocValue (RON)"_s)), QString());

    chooseInMenu(menu, u"Accounts payable/receivable - aging"_s);
    ASSERT_TRUE(window().isVisible());
    // Reopening resets the dates to the first of the month and the rate to 1, while the filter and
    // grouping below are kept.
    EXPECT_EQ(window().cxDateEdit1->value(), today.addDays(1 - today.day()));
    EXPECT_EQ(window().EditExchange->text(), u"1"_s);
    EXPECT_EQ(view().rowCount(), 0);
    EXPECT_EQ(filterCellText(u"Partner"_s), u"%a%"_s) << "the view stays as the user set it";
    EXPECT_EQ(view().grouping(), std::vector<int>{columnCaptioned(u"Curr."_s)});

    // Clicking Button2 directly searches with the parameters the reopened window shows, instead of
    // setting them through searchWith.
    QTest::mouseClick(window().Button2, Qt::LeftButton);
    testsupport::finishWork(window());
    const DatabaseAnswer answer = databaseAnswer(u"partener ilike '%a%'"_s, u"1"_s);
    expectFooterShows(answer);
    EXPECT_EQ(expandedGroups(), QStringList{u"Curr. : EUR"_s})
        << "a group expanded before is expanded again";

    const QJsonObject book = exportWorkbook();
    EXPECT_EQ(expandedGroups().size(), listedGroupRows()) << "the export expands every group";
    EXPECT_EQ(sheetRows(book), sheetOfGrid());
    // The sheet holds one row per document, two per group (caption and sums), plus header and
    // footer. For example, 10 documents in 2 groups give 16 rows.
    EXPECT_EQ(sheetRows(book).size(), size_t(answer.documents.size() + 2 * listedGroupRows() + 2));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
}

// The workbook holds what the grid shows: the header and an empty footer
// while no report is shown, the rows still shown after a refused Search.
TEST_F(JourneyTest, ExportBeforeAnySearchAfterAFailedOneAndAfterReopening) {
    const auto exportsRows = [&](qsizetype documents) {
        const QJsonObject book = exportWorkbook();
        EXPECT_EQ(sheetRows(book), sheetOfGrid());
        // The two rows beyond the documents are the header and the footer.
        EXPECT_EQ(qsizetype(sheetRows(book).size()), documents + 2);
    };
    {
        SCOPED_TRACE("before any Search");
        exportsRows(0);
    }
    searchWith(today, today, u"1"_s);
    const qsizetype shown = view().recordCount();
    ASSERT_GT(shown, 0);
    {
        SCOPED_TRACE("after a Search refused for want of a parameter row");
        // With no parameter row left, the next Search is refused with a missing-value message and
        // the previous rows stay listed.
        exec(u"delete from data_list"_s);
        searchWith(today, today, u"2"_s);
        EXPECT_EQ(dialogs.errors, QStringList{u"Field 'data_incep' must have a value."_s});
        EXPECT_EQ(view().recordCount(), shown);
        exportsRows(shown);
    }
    {
        SCOPED_TRACE("after a Search whose report failed");
        exec(u"insert into data_list (data_incep) values (current_date)"_s);
        exec(u"alter view view_rest_mon_com_ps_rl rename to view_gone"_s);
        // Errors are cleared so the single expected error belongs to this Search alone.
        dialogs.errors.clear();
        searchWith(today, today, u"1"_s);
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors[0].contains(u"view_rest_mon_com_ps_rl"_s));
        EXPECT_FALSE(window().dsview_rest_mon_com_ps_rl.isOpen());
        EXPECT_EQ(view().rowCount(), 0);
        exportsRows(0);
        // The view is renamed back so the next block's Search can read the report again.
        exec(u"alter view view_gone rename to view_rest_mon_com_ps_rl"_s);
    }
    {
        SCOPED_TRACE("after the window was closed and shown again");
        dialogs.errors.clear();
        searchWith(today, today, u"1"_s);
        EXPECT_EQ(view().recordCount(), shown);
        window().close();
        // Closing and showing the window again leaves no documents listed, so the export holds
        // only header and footer.
        window().show();
        exportsRows(0);
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    }
}

grid::GridModel& currencies() { return fCurrency->cxGrid1DBTableView1; }

QStringList listedCurrencies() {
    QStringList codes;
    // Column 0 holds the currency code.
    for (int row = 0; row < currencies().rowCount(); ++row) codes << currencies().cellText(row, 0);
    return codes;
}

QString focusedCurrency() {
    const int row = currencies().focusedRow();
    // No focused row (-1) gives an empty code.
    return row < 0 ? QString() : currencies().cellText(row, 0);
}

void clickCurrency(const QString& code, int column) {
    // indexOf gives -1 for a code not listed, which the assertion rejects before any click.
    const int row = int(listedCurrencies().indexOf(code));
    ASSERT_GE(row, 0) << code.toStdString();
    QTest::mouseClick(fCurrency->cxGrid1->rowsArea(), Qt::LeftButton, {},
                      fCurrency->cxGrid1->cellRect(row, column).center());
}

// Presses the ellipsis button; while the picker shows, act runs, and OK or
// the close box ends it.
void pick(FakeDialogs& dialogs, const std::function<void()>& act, bool ok) {
    // The lambda captures act and ok by reference, so it is only usable while pick is running. The
    // click at the end of pick is what must bring it to run.
    dialogs.whileModal = [&](QDialog& picker) {
        act();
        if (ok) {
            QTest::mouseClick(fCurrency->Button1, Qt::LeftButton);
        } else {
            picker.close();
        }
        // The picker's own result is returned as the modal result, so OK and the close box each
        // report what the dialog decided.
        return picker.result();
    };
    QTest::mouseClick(window().cxButtonEditCurrency->button(), Qt::LeftButton);
}

TEST_F(JourneyTest, PickerFilteredEditedClosedAndOpenedAgain) {
    // The filter editor is kept outside the lambdas, because the third pick clears that same
    // editor.
    QWidget* codeFilter = nullptr;
    pick(
        dialogs,
        [&] {
            EXPECT_EQ(listedCurrencies(),
                      (QStringList{u"DEM"_s, u"EUR"_s, u"GBP"_s, u"LEI"_s, u"USD"_s}));
            clickCurrency(u"GBP"_s, 0);
            EXPECT_EQ(focusedCurrency(), u"GBP"_s);
            codeFilter = fCurrency->cxGrid1->filterEditor(0);
            // "%u%" keeps only EUR and USD. GBP is hidden, so the focus moves to EUR.
            typeInto(codeFilter, u"%u%"_s);
            EXPECT_EQ(listedCurrencies(), (QStringList{u"EUR"_s, u"USD"_s}));
            EXPECT_EQ(focusedCurrency(), u"EUR"_s);
        },
        true);
    EXPECT_EQ(window().cxButtonEditCurrency->text(), u"EUR"_s);

    // The save question the close box asks will be answered Save.
    dialogs.closeAnswer = wt::SaveAnswer::Save;
    pick(
        dialogs,
        [&] {
            EXPECT_EQ(listedCurrencies(), (QStringList{u"EUR"_s, u"USD"_s}))
                << "the filter stays as the user set it";
            clickCurrency(u"USD"_s, 1);  // one click toggles the check box
        },
        false);
    EXPECT_EQ(window().cxButtonEditCurrency->text(), u"EUR"_s) << "the close box keeps the field";
    EXPECT_EQ(dialogs.saveQuestions, QStringList{u"Save the change to USD?"_s});
    // PostgreSQL renders a true boolean as "t".
    EXPECT_EQ(scalar(u"select discontinued from moneda where moneda = 'USD'"_s), u"t"_s)
        << "the close box saves the change the user said to save";

    exec(u"insert into moneda (moneda, discontinued) values ('AUD', false)"_s);
    pick(
        dialogs,
        [&] {
            // AUD matches "%u%" and shows at once, so the list is read again on this show while
            // the filter text is kept.
            EXPECT_EQ(listedCurrencies(), (QStringList{u"AUD"_s, u"EUR"_s, u"USD"_s}));
            typeInto(codeFilter, {});
            // The six are AUD, DEM, EUR, GBP, LEI and USD.
            EXPECT_EQ(listedCurrencies().size(), 6);
            clickCurrency(u"USD"_s, 0);
        },
        true);
    EXPECT_EQ(window().cxButtonEditCurrency->text(), u"USD"_s);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
}

}  // namespace
}  // namespace agingtest
