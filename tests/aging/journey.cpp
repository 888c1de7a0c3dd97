/*
 * Drives the aging window as a user does and reads back what it shows, so journey tests can
 * compare it with answers worked out from the database. Free helpers find columns by caption, type
 * into filter editors, drag headers to the group-by box, press navigator buttons, and list data
 * rows and group rows. databaseAnswer sums the view in SQL, and expectGridShows and
 * expectFooterShows compare it with the grid's rows and footers. sheetOfGrid renders the grid row
 * by row in the workbook reader's form, and sheetRows reads the same shape from an exported
 * workbook, so the two can be compared whole. JourneyTest::SetUp must run first: it fixes the grid
 * locale and the window's clock.
 */
#include "journey.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "gridview/datagrid.h"
#include "gridview/navigator.h"
#include "reports/aging/dateedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "tests/support/finishwork.h"
#include "tests/xlsx/workbookreader.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {

TfAccountsPayableReceivableAging& window() { return *fAccountsPayableReceivableAging; }
// The model holds rows, values and sums; gridWidget() below is the widget with the header, filter
// row, group-by box and navigator.
grid::GridModel& view() { return window().cxGrid1DBTableView1; }
grid::DataGrid& gridWidget() { return *window().cxGrid1; }

// Returns -1 and records a non-fatal failure when no column has the caption.
int columnCaptioned(const QString& caption) {
    for (int column = 0; column < view().columnCount(); ++column)
        if (view().columnDef(column).caption == caption) return column;
    ADD_FAILURE() << "no column " << caption.toStdString();
    return -1;
}

void typeFilter(const QString& caption, const QString& text) {
    QWidget* editor = gridWidget().filterEditor(columnCaptioned(caption));
    // An ASSERT in a void helper returns only from the helper, so a wrong editor type stops the
    // typing, not the whole test.
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr) << caption.toStdString();
    typeInto(editor, text);
}

QString filterCellText(const QString& caption) {
    const auto* editor =
        qobject_cast<QLineEdit*>(gridWidget().filterEditor(columnCaptioned(caption)));
    // Gives a marker instead of failing, so a comparison's message shows that the editor is
    // missing.
    return editor ? editor->text() : u"(no editor)"_s;
}

// Pressed, moved past the drag distance, then dropped on the box.
void dragHeaderToGroupByBox(const QString& caption) {
    QWidget* header = gridWidget().header();
    QWidget* box = gridWidget().groupByBox();
    const QPoint start = gridWidget().headerRect(columnCaptioned(caption)).center();
    // All mouse events go to the header, so the box's centre is mapped into header coordinates
    // through global coordinates.
    const QPoint target = header->mapFromGlobal(box->mapToGlobal(box->rect().center()));
    QTest::mousePress(header, Qt::LeftButton, {}, start);
    // A short first move starts the drag from the pressed point before the jump to the box.
    QTest::mouseMove(header, start + QPoint(10, 5));
    QTest::mouseMove(header, target);
    QTest::mouseRelease(header, Qt::LeftButton, {}, target);
}

void clickHeader(const QString& caption) {
    QTest::mouseClick(gridWidget().header(), Qt::LeftButton, {},
                      gridWidget().headerRect(columnCaptioned(caption)).center());
}

void press(grid::NavigatorButton button) {
    QToolButton* pressed = gridWidget().navigator()->button(button);
    // A disabled button fails here instead of being clicked to no effect.
    ASSERT_TRUE(pressed->isEnabled()) << int(button);
    QTest::mouseClick(pressed, Qt::LeftButton);
    testsupport::finishWork(window());  // a Refresh is a Search
}

QString navigatorText() { return gridWidget().navigator()->info()->text(); }

// Only Data rows count; each is partner, type, number and ISO date joined by '|', the fields
// databaseAnswer joins, so the comparison also checks the grid's row order.
QStringList listedDocuments() {
    const int partner = columnCaptioned(u"Partner"_s);
    const int type = columnCaptioned(u"DocType"_s);
    const int number = columnCaptioned(u"DocNumber"_s);
    const int date = columnCaptioned(u"DocDate"_s);
    QStringList documents;
    for (int row = 0; row < view().rowCount(); ++row) {
        if (view().row(row).kind != grid::RowKind::Data) continue;
        documents << QStringList{view().cellValue(row, partner).toString(),
                                 view().cellValue(row, type).toString(),
                                 view().cellValue(row, number).toString(),
                                 view().cellValue(row, date).toDate().toString(Qt::ISODate)}
                         .join(u'|');
    }
    return documents;
}

int listedGroupRows() {
    int groups = 0;
    for (int row = 0; row < view().rowCount(); ++row)
        groups += view().row(row).kind == grid::RowKind::Group;
    return groups;
}

namespace {

// A value as the workbook reader renders the cell that holds it.
QString asSheetCell(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
            // Fifteen significant digits: 0.1 + 0.2 gives "0.3" and 1.5 gives "1.5".
            return QString::number(value.toDouble(), 'g', 15);
        case QMetaType::LongLong:
        case QMetaType::Int:
            // Integers go through double, so 10000000000000000 becomes "1e+16", as a numeric cell
            // would.
            return QString::number(double(value.toLongLong()), 'g', 15);
        case QMetaType::QDate:
            // 2024-06-01 becomes "2024-06-01T00:00:00".
            return value.toDate().toString(Qt::ISODate) + u"T00:00:00"_s;
        default:
            return value.toString();
    }
}

QString asSheetCell(const std::optional<double>& sum) {
    // No sum gives an empty cell.
    return sum ? asSheetCell(QVariant(*sum)) : QString();
}

}  // namespace

// The result has rowCount() + 2 rows: captions of the visible columns, one row per grid row of any
// kind, then the footer sums.
std::vector<QStringList> sheetOfGrid() {
    const std::vector<int> columns = view().visibleColumns();
    std::vector<QStringList> sheet;
    QStringList header;
    for (int column : columns) header << view().columnDef(column).caption;
    sheet.push_back(header);
    for (int row = 0; row < view().rowCount(); ++row) {
        QStringList cells;
        for (int column : columns) {
            switch (view().row(row).kind) {
                case grid::RowKind::Data:
                    cells << asSheetCell(view().cellValue(row, column));
                    break;
                case grid::RowKind::Group:
                    // cells is empty only at the first visible column, so a group row carries its
                    // caption there and blanks elsewhere.
                    cells << (cells.isEmpty() ? view().groupCaption(row) : QString());
                    break;
                case grid::RowKind::GroupFooter:
                    cells << asSheetCell(view().groupSum(row, column));
                    break;
            }
        }
        sheet.push_back(cells);
    }
    QStringList footer;
    for (int column : columns) footer << asSheetCell(view().footerSum(column));
    sheet.push_back(footer);
    return sheet;
}

// Reads from row 0, the header, so the result lines up with sheetOfGrid row for row.
std::vector<QStringList> sheetRows(const QJsonObject& book) {
    std::vector<QStringList> rows;
    for (int row = 0; row < xlsxtest::rowCount(book); ++row)
        rows.push_back(xlsxtest::rowValues(book, row));
    return rows;
}

void JourneyTest::SetUp() {
    AgingTest::SetUp();
    view().setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // today and the window's clock both come from the current date, so expectations built from
    // today use the day the window ages documents by.
    today = QDate::currentDate();
    window().setClock([] { return QDate::currentDate(); });
}

void JourneyTest::searchWith(const QDate& issuedUntil, const QDate& paidUntil,
                             const QString& rate) {
    // The dates are set directly, but the rate is typed as a user would; the grid may be read only
    // after finishWork.
    window().cxDateEdit1->setValue(issuedUntil);
    window().cxDateEdit2->setValue(paidUntil);
    typeInto(window().EditExchange, rate);
    QTest::mouseClick(window().Button2, Qt::LeftButton);
    testsupport::finishWork(window());
}

// Plain sums over the view, each amount rounded to cents as the report
// shows it, the buckets converted at the rate the user typed.
DatabaseAnswer JourneyTest::databaseAnswer(const QString& condition, const QString& rate) const {
    // Null balances count as zero and are left out; the caller's condition is parenthesised so an
    // "or" in it cannot escape the "and".
    const QString open = u"coalesce(rest_mon_com, 0) <> 0 and ("_s + condition + u")"_s;
    const QString documents = scalar(
        u"select string_agg(concat_ws('|', partener, tip_doc, nr_doc, data_doc), e'\\n' "
        u"order by partener, data_doc, tip_doc, nr_doc) from view_rest_mon_com_ps_rl where "_s +
        open);
    const auto sum = [&](const QString& amount) {
        return scalar(u"select sum(round("_s + amount +
                      u", 2)) from view_rest_mon_com_ps_rl where "_s + open);
    };
    const auto bucket = [&](const QString& days) {
        // The rate is spliced into the SQL as typed, so it must read as an SQL number: with "4.97"
        // each 1-30 amount becomes rest_mon_com_1_30 * curs_sf_luna / 4.97.
        return sum(u"rest_mon_com_"_s + days + u" * curs_sf_luna / "_s + rate);
    };
    // Splitting an empty string gives one empty entry, hence the isEmpty check; the fields go in
    // DatabaseAnswer's declared order.
    return {documents.isEmpty() ? QStringList() : documents.split(u'\n'), sum(u"val_mon * curs"_s),
            bucket(u"1_30"_s), bucket(u"31_60"_s), bucket(u"61_90"_s)};
}

void JourneyTest::expectGridShows(const DatabaseAnswer& answer) const {
    EXPECT_EQ(listedDocuments(), answer.documents);
    expectFooterShows(answer);
}

void JourneyTest::expectFooterShows(const DatabaseAnswer& answer) const {
    EXPECT_EQ(view().recordCount(), answer.documents.size());
    const auto footer = [](const QString& caption) {
        const std::optional<double> sum = view().footerSum(columnCaptioned(caption));
        // Two decimals, matching the SQL sums of amounts rounded to cents; no sum gives an empty
        // text, as an SQL sum over no rows does.
        return sum ? QString::number(*sum, 'f', 2) : QString();
    };
    EXPECT_EQ(footer(u"DocValue (RON)"_s), answer.valueRon);
    EXPECT_EQ(footer(u"1-30 (repCurr) DaysDelay"_s), answer.repCurr1to30);
    EXPECT_EQ(footer(u"31-60 (repCurr) DaysDelay"_s), answer.repCurr31to60);
    EXPECT_EQ(footer(u"61-90 (repCurr) DaysDelay"_s), answer.repCurr61to90);
}

QJsonObject JourneyTest::exportWorkbook() {
    const QTemporaryDir folder;
    // Cleared first, so the check below sees only this export's message.
    dialogs.informations.clear();
    // Given without an extension; the export adds ".xlsx", which is the name read back. The folder
    // and file are removed when the function returns, after they are read.
    dialogs.saveAnswer = folder.filePath(u"journey"_s);
    QTest::mouseClick(window().Button1, Qt::LeftButton);
    testsupport::finishWork(window());
    EXPECT_EQ(dialogs.informations, QStringList{u"OK"_s});
    return xlsxtest::readWorkbook(folder.filePath(u"journey.xlsx"_s));
}

}  // namespace agingtest
