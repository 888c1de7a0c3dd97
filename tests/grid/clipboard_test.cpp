// Copying out of the grid: the text a spreadsheet pastes into cells, the HTML
// table a mail program pastes, and the keys that put them on the clipboard.
#include "grid/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include "fixtures.h"
#include "gridview/datagrid.h"
#include "ui/gridstyle.h"

using namespace gridtest;

namespace {

// Values that break a naive text or HTML form: a tab, a line break, quotes,
// markup characters, an empty date.
std::vector<std::vector<QVariant>> awkwardDocuments() {
    // Two rows share the partner text with a tab, and two leave a field empty (Days, then
    // DocDate); each empty value must copy as an empty field between its tabs.
    return {
        {"Alfa\tSRL", day(2024, 1, 15), 1234.5, 3, "EUR", true},
        {"Beta \"Best\" SA", day(2024, 2, 1), -20.25, QVariant(), "LEI", false},
        {"Zeta <&> Co\nline 2", QVariant(), 0.5, 4, "EUR", false},
        {"Alfa\tSRL", day(2024, 3, 1), 7.0, 1, "LEI", true},
    };
}

// Gives the listed index of the first row whose group caption matches, or -1 when none does;
// callers assert it was found before copying from it.
int listedGroup(const grid::GridModel& model, const QString& caption) {
    for (int listed = 0; listed < model.rowCount(); ++listed)
        if (model.groupCaption(listed) == caption) return listed;
    return -1;
}

// The grouped columns come first, in grouping order, so pasted rows still
// say which group they belong to.
TEST(Copy, AGroupGivesEveryRecordOfItsCollapsedSubgroupsWithTheGroupedValuesFirst) {
    // Value is moved to the front so the expected header shows that the grouped columns Curr. and
    // Days lead, and the others follow in their shown order.
    DocumentGrid grid(awkwardDocuments());
    grid.model->moveColumn(Value, 0);
    grid.model->setGrouping({Currency, Days});
    grid.model->collapseAll();
    TcxStyleRepository styles;
    const int eur = listedGroup(*grid.model, "Curr. : EUR");
    ASSERT_GE(eur, 0);
    // Given the listed index of the collapsed EUR group, the copy holds both EUR records from its
    // collapsed Days subgroups; the style sheet supplies the HTML colours and alignment.
    const grid::CopiedText copied =
        grid::copyRows(*grid.model, eur, &styles.GridTableViewStyleSheetDevExpress,
                       grid::designFont("Tahoma", -11));
    // The partner fields holding a tab or a line break are quoted so a spreadsheet keeps each in
    // one cell; the empty date leaves "\t\t", and booleans read True and False.
    EXPECT_EQ(copied.text,
              "Curr.\tDays\tValue\tPartner\tDocDate\tPaid\n"
              "EUR\t3\t1234.5\t\"Alfa\tSRL\"\t1/15/2024\tTrue\n"
              "EUR\t4\t0.5\t\"Zeta <&> Co\nline 2\"\t\tFalse\n");

    // In the HTML, markup characters are escaped, a line break becomes <br> and numbers are
    // right-aligned; the raw "<&>" must not survive.
    EXPECT_TRUE(copied.html.contains(
        "<th>Curr.</th><th>Days</th><th>Value</th><th>Partner</th><th>DocDate</th>"));
    EXPECT_TRUE(copied.html.contains("<td>EUR</td><td align=\"right\">4</td>"));
    EXPECT_TRUE(copied.html.contains("<td>Zeta &lt;&amp;&gt; Co<br>line 2</td>"));
    EXPECT_FALSE(copied.html.contains("<&>"));
    EXPECT_TRUE(copied.html.contains("<td align=\"right\">1234.5</td>"));
    // Dates stand at the left, as in the grid's cells.
    EXPECT_TRUE(copied.html.contains("<td>1/15/2024</td>")) << copied.html.toStdString();
    // The header, then the even and the odd row colours of the grid.
    const qsizetype header = copied.html.indexOf("bgcolor=\"#316ac5\"");
    const qsizetype even = copied.html.indexOf("bgcolor=\"#d9eaf7\"");
    const qsizetype odd = copied.html.indexOf("bgcolor=\"#bcdbf1\"");
    EXPECT_TRUE(header >= 0 && header < even && even < odd) << copied.html.toStdString();
    EXPECT_EQ(copied.html.count("<tr"), 3);
}

// Quoting happens only for a tab, LF, CR or double quote, and inner quotes are doubled ("5\" pipe"
// becomes "\"5\"\" pipe\""); markup and the empty text pass unchanged.
TEST(Copy, TextFieldsQuoteWhatWouldSplitACellAndNothingElse) {
    const struct {
        QString value;
        QString field;
    } cases[] = {
        {"plain", "plain"},       {"", ""},
        {"a\tb", "\"a\tb\""},     {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},     {"5\" pipe", "\"5\"\" pipe\""},
        {"<b>&</b>", "<b>&</b>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid::textField(c.value), c.field) << c.value.toStdString();
}

struct ShownGrid {
    // The source is made writable so the Ctrl+Insert case can show nothing is inserted, and the
    // clipboard is cleared so no earlier content can pass a test.
    explicit ShownGrid(bool wholeRow) : grid(awkwardDocuments()) {
        grid.source->setReadOnly(false);
        widget = std::make_unique<grid::DataGrid>(*grid.model);
        widget->setGridStyle(&styles.GridTableViewStyleSheetDevExpress);
        widget->setWholeRowSelection(wholeRow);
        widget->resize(700, 400);
        widget->show();
        widget->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        QGuiApplication::clipboard()->clear();
    }
    QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    // With no mime data on the clipboard this returns an empty text rather than dereferencing
    // null.
    QString clipboardHtml() const {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? data->html() : QString();
    }

    TcxStyleRepository styles;
    DocumentGrid grid;
    std::unique_ptr<grid::DataGrid> widget;
};

TEST(CopyKeys, CtrlCAndCtrlInsertCopyTheFocusedRowOrGroupAndInsertNothing) {
    ShownGrid shown(true);
    const QString header = "Partner\tDocDate\tValue\tDays\tCurr.\tPaid\n";
    // With whole-row selection, Ctrl+C copies the header line plus the focused record.
    shown.grid.model->setFocusedRow(1);
    QTest::keyClick(shown.widget->rowsArea(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(shown.clipboardText(),
              header + "\"Beta \"\"Best\"\" SA\"\t2/1/2024\t-20.25\t\tLEI\tFalse\n");
    EXPECT_TRUE(shown.clipboardHtml().contains("<td>Beta &quot;Best&quot; SA</td>"));

    QGuiApplication::clipboard()->clear();
    shown.grid.model->setFocusedRow(3);
    QTest::keyClick(shown.widget->rowsArea(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(shown.clipboardText(), header + "\"Alfa\tSRL\"\t3/1/2024\t7\t1\tLEI\tTrue\n");
    // The row count stays 4: Ctrl+Insert copies and inserts nothing, even though the source
    // accepts edits.
    EXPECT_EQ(shown.grid.source->rowCount(), 4);

    shown.grid.model->setGrouping({Currency});
    shown.grid.model->setFocusedRow(listedGroup(*shown.grid.model, "Curr. : LEI"));
    QTest::keyClick(shown.widget->rowsArea(), Qt::Key_C, Qt::ControlModifier);
    // The LEI group has two records, so the header plus two lines gives three line breaks, with
    // Curr. leading.
    EXPECT_EQ(shown.clipboardText().count(u'\n'), 3) << shown.clipboardText().toStdString();
    EXPECT_TRUE(
        shown.clipboardText().startsWith("Curr.\tPartner\tDocDate\tValue\tDays\tPaid\n"
                                         "LEI\t"))
        << shown.clipboardText().toStdString();
}

TEST(CopyKeys, ASingleCellGridCopiesTheFocusedCell) {
    ShownGrid shown(false);
    shown.grid.model->setFocusedRow(2);
    shown.widget->setFocusedColumn(Partner);
    QTest::keyClick(shown.widget->rowsArea(), Qt::Key_C, Qt::ControlModifier);
    // In single-cell mode only the focused cell's bare text is copied: no quotes around its line
    // break, no header and no trailing newline.
    EXPECT_EQ(shown.clipboardText(), "Zeta <&> Co\nline 2");
    EXPECT_TRUE(shown.clipboardHtml().contains("<td>Zeta &lt;&amp;&gt; Co<br>line 2</td>"));
    EXPECT_FALSE(shown.clipboardHtml().contains("<th>"));
}

}  // namespace
