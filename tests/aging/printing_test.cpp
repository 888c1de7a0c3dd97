// Print, Save as PDF and the buckets chart of the aging window, on the
// fixture's company.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>

#include "agingfixture.h"
#include "data/u_dmCon.h"
#include "grid/format.h"
#include "gridview/datagrid.h"
#include "reports/aging/agingqueries.h"
#include "reports/aging/bucketschart.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "tests/printout/pdfreader.h"
#include "tests/support/finishwork.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {
namespace {

// Tests the aging window's printing paths and its buckets chart: the print preview opened by
// Ctrl+P, Save as PDF with its busy state and its stop paths, the question asked before a very
// large preview, and the chart's bars checked against sums computed in the database. Every test
// drives the window returned here through the fixture's searches and its dialogs object, which
// records confirmations, informations, errors and save requests and gives scripted answers.
// PrintingTest fixes the user and company that the printouts must show and holds a temporary
// folder for the PDFs. StoppedPdfTest enlarges the report so an export runs long enough to be
// stopped, and ChartTest rebuilds the chart's figures from the report query.
TfAccountsPayableReceivableAging& window() { return *fAccountsPayableReceivableAging; }

class PrintingTest : public AgingTest {
  protected:
    // The user and company set here are what the printed footer ("Printed by ana on") and
    // shownTexts expect; the folder check keeps a test from writing into an invalid directory.
    void SetUp() override {
        AgingTest::SetUp();
        dmCon->glUser = u"ana"_s;
        dmCon->glCompany = u"Demo & Co"_s;
        ASSERT_TRUE(folder.isValid());
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    // Hidden files are listed too, so any leftover temporary file of a stopped export would show
    // up; sorting by name keeps comparisons with fixed lists stable.
    QStringList files() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The grid's texts, as the PDF must carry them: the title, the company,
    // the document numbers in the grid's order and the footer's sums.
    QStringList shownTexts() const {
        // Only data rows give a document number, so the group rows that grouping adds are skipped.
        const grid::GridModel& model = window().cxGrid1DBTableView1;
        QStringList texts = {window().LabelNumeForma->text(), dmCon->glCompany};
        for (int listed = 0; listed < model.rowCount(); ++listed)
            if (model.row(listed).kind == grid::RowKind::Data)
                texts << model.cellText(listed, 3);  // DocNumber
        // Footer sums of hidden columns are not printed, so only visible columns are taken, and
        // columns without a sum are left out.
        for (int column : model.visibleColumns())
            if (!model.footerSumText(column).isEmpty()) texts << model.footerSumText(column);
        return texts;
    }
    // Each piece is searched from just past the end of the previous match, so pieces must appear
    // in order and must not overlap: for {"A1", "B1"} in "A1 x B1", A1 is found at 0 and B1 is
    // then searched from 2. The ASSERT leaves only this helper, not the calling test.
    static void expectInOrder(const QString& text, const QStringList& wanted) {
        qsizetype at = 0;
        for (const QString& piece : wanted) {
            const qsizetype found = text.indexOf(piece, at);
            ASSERT_GE(found, 0) << "missing, or out of order: " << piece.toStdString() << "\n"
                                << text.toStdString();
            at = found + piece.size();
        }
    }

    const QTemporaryDir folder;
};

// Ctrl+P shows the preview of the grid as shown, on landscape pages; what
// its Print button prints (here into a PDF) carries the grid's texts.
TEST_F(PrintingTest, CtrlPShowsThePrintPreviewWhichPrintsTheGridAsShown) {
    searchFor(u"EUR"_s, u"5"_s);
    // Only the payables are left, which the checks below rely on: A1 must be absent and the filter
    // line must be printed.
    window().cxGrid1DBTableView1.setFilterValue(4, u"P"_s);  // RP: the payables
    int previewPages = 0;
    // Any dialog other than the preview is rejected. updatePreview lays the pages out before
    // pageCount is read, and the printer is sent to a PDF in the folder before print, so no real
    // printer is used.
    dialogs.whileModal = [&](QDialog& shown) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&shown);
        if (!preview) return int(QDialog::Rejected);
        auto* pages = preview->findChild<QPrintPreviewWidget*>();
        pages->updatePreview();
        previewPages = pages->pageCount();
        EXPECT_EQ(preview->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        preview->printer()->setOutputFormat(QPrinter::PdfFormat);
        preview->printer()->setOutputFileName(path(u"printed.pdf"_s));
        pages->print();
        return int(QDialog::Accepted);
    };
    // The shortcut reaches the window only when it is active.
    window().activateWindow();
    QTest::keyClick(&window(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(previewPages, 1);
    // One page stays under the limit that makes the window ask before a preview.
    EXPECT_EQ(dialogs.confirmations, QStringList()) << "a page is shown without asking";
    const QString printed = pdftest::pageTexts(path(u"printed.pdf"_s)).join(u'\n');
    expectInOrder(printed, shownTexts());
    EXPECT_FALSE(printed.contains(u"A1"_s)) << "a receivable, filtered out";
    EXPECT_TRUE(printed.contains(u"Filter: [RP] = 'P'. Not grouped."_s)) << printed.toStdString();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
}

TEST_F(PrintingTest, SaveAsPdfWritesTheGridAsShownAndSaysOK) {
    searchFor(u"EUR"_s, u"5"_s);
    // Grouping by Partner with every group expanded puts the "Partner : ..." headers before their
    // documents in the PDF.
    window().cxGrid1DBTableView1.setGrouping({0});  // Partner
    window().cxGrid1DBTableView1.expandAll();
    // The answer has no extension; files() later expects "aging.pdf", so the window appends it.
    dialogs.saveAnswer = path(u"aging"_s);
    window().ButtonPdf->click();
    // Right after the click the export is still running, so the status shows and the grid and
    // Button2 are disabled; QTRY_COMPARE then runs the event loop until "OK" is reported.
    EXPECT_TRUE(window().LabelWorkStatus->text().startsWith(u"Printing: "_s));
    EXPECT_FALSE(window().cxGrid1->isEnabled()) << "the grid stays as it is printed";
    EXPECT_FALSE(window().Button2->isEnabled());
    QTRY_COMPARE(dialogs.informations, QStringList{u"OK"_s});
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'\n').toStdString();
    EXPECT_EQ(files(), QStringList{u"aging.pdf"_s});
    const QString printed = pdftest::pageTexts(path(u"aging.pdf"_s)).join(u'\n');
    expectInOrder(printed, shownTexts());
    expectInOrder(printed, {u"Partner : Alfa SRL"_s, u"A1"_s, u"Partner : Beta PF"_s, u"B1"_s,
                            u"Printed by ana on"_s, u"page 1 of 1"_s});
    EXPECT_TRUE(printed.contains(u"EUR at 5"_s)) << "the parameters of the Search";
    // The save dialog is asked exactly once, with a PDF filter, a proposed name and the Documents
    // folder.
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].filter, u"*.pdf"_s);
    EXPECT_EQ(dialogs.saveRequests[0].proposedName, u"ReceivablesPayablesAgingAnalysis.pdf"_s);
    EXPECT_EQ(dialogs.saveRequests[0].folder,
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Once it is finished, the busy state is undone.
    EXPECT_FALSE(window().LabelWorkStatus->isVisible());
    EXPECT_TRUE(window().cxGrid1->isEnabled());
    EXPECT_TRUE(window().Button2->isEnabled());
}

// Nine thousand rows, so that the PDF takes many slices of the
// window's timer, and an older PDF where the user saves.
class StoppedPdfTest : public PrintingTest {
  protected:
    void SetUp() override {
        PrintingTest::SetUp();
        // The report view is renamed and recreated as a cross join with generate_series(1, 3000),
        // so every row is repeated 3000 times; the grant gives the role vek select rights on the
        // new view.
        exec(
            u"alter view view_rest_mon_com_ps_rl rename to wt_small_report; "
            u"create view view_rest_mon_com_ps_rl as select r.* from wt_small_report r, "
            u"generate_series(1, 3000); grant select on view_rest_mon_com_ps_rl to vek"_s);
        searchAtFixtureDay();
        // A PDF already at the save path lets each case check that a stopped export leaves it
        // untouched.
        QFile older(path(u"report.pdf"_s));
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("the older PDF");
        dialogs.saveAnswer = path(u"report.pdf"_s);
    }
};

TEST_F(StoppedPdfTest, StopEscapeOrClosingTheWindowLeavesNoPdfAndTheOlderOne) {
    struct Case {
        const char* name;
        std::function<void()> stop;
        // Closing the window is no stop the user asked for, so that case expects no information.
        QStringList told;  // in the information box: a stop the user asked for
    };
    const Case cases[] = {
        {"Stop", [] { window().ButtonStop->click(); }, {u"Saving as PDF was stopped."_s}},
        {"Escape",
         [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
         {u"Saving as PDF was stopped."_s}},
        {"the window closed", [] { window().close(); }, {}},
    };
    // The cases share one fixture, so each one shows and activates the window again (the third
    // closes it) and clears the recorded dialogs, so it checks only its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window().show();
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        dialogs.errors.clear();
        dialogs.informations.clear();
        window().ButtonPdf->click();
        ASSERT_TRUE(window().ButtonStop->isVisible());
        // The stop must come while the export is partly done; a full bar would mean the case
        // tested a finished export.
        QTRY_VERIFY(window().ProgressBarExport->value() > 0);
        ASSERT_LT(window().ProgressBarExport->value(), window().ProgressBarExport->maximum());
        c.stop();
        // Lets the window handle the stop before the checks.
        QApplication::processEvents();
        EXPECT_EQ(dialogs.informations, c.told);
        EXPECT_EQ(dialogs.errors, QStringList());
        // No partial file remains and the older one keeps its content.
        EXPECT_EQ(files(), QStringList{u"report.pdf"_s});
        QFile older(path(u"report.pdf"_s));
        ASSERT_TRUE(older.open(QIODevice::ReadOnly));
        EXPECT_EQ(older.readAll(), "the older PDF");
        EXPECT_FALSE(window().ButtonStop->isVisible());
        EXPECT_TRUE(window().cxGrid1->isEnabled());
        EXPECT_TRUE(window().ButtonPdf->isEnabled());
    }
}

// How many of the chart's pixels show a colour.
int pixelsOf(QWidget& chart, QColor colour) {
    // Colours must match exactly, so antialiased edges of a bar are not counted.
    const QImage picture = chart.grab().toImage();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) count += picture.pixelColor(x, y) == colour;
    return count;
}

// Qt's preview paints every page before it shows one and cannot be stopped:
// a report of hundreds of pages asks first, and a No shows nothing.
TEST_F(StoppedPdfTest, APrintPreviewOfHundredsOfPagesAsksFirst) {
    bool shown = false;
    // Records whether any modal dialog is opened; the confirmation is answered No.
    dialogs.whileModal = [&](QDialog&) {
        shown = true;
        return int(QDialog::Rejected);
    };
    dialogs.confirmAnswer = false;
    window().ButtonPrint->click();
    ASSERT_EQ(dialogs.confirmations.size(), 1);
    EXPECT_TRUE(dialogs.confirmations[0].startsWith(u"The report fills "_s));
    EXPECT_TRUE(dialogs.confirmations[0].endsWith(u"Show the print preview?"_s));
    EXPECT_FALSE(shown);
}

// The chart's figures, from the database itself: the reporting-currency
// buckets of the report query's rows, receivables and payables apart, for
// the rows whose partner is the one named (all when none).
using Buckets = std::map<QString, QStringList>;  // rp -> nine sums

class ChartTest : public AgingTest {
  protected:
    // Builds one query that sums the nine reporting-currency bucket columns per rp over the
    // report's rows; coalesce turns a sum over no rows into 0.
    Buckets fromDatabase(const QString& partner = {}) const {
        static const QStringList fields = {u"in_termen"_s, u"1_30"_s,    u"31_60"_s,
                                           u"61_90"_s,     u"91_180"_s,  u"181_270"_s,
                                           u"271_360"_s,   u"361_720"_s, u"peste_720"_s};
        QStringList sums;
        for (const QString& field : fields)
            sums << u"coalesce(sum(rest_mon_com_%1_mon_raportare), 0)"_s.arg(field);
        QString report = aging::reportText().join(u'\n');
        // Without the trailing ";" the report query can be nested as a subquery.
        report.chop(1);  // its ";"
        // The partner is compared case-insensitively, as the grid's filter matches "alfa srl" to
        // "Alfa SRL".
        const QString where =
            partner.isEmpty() ? QString() : u" where lower(partener) = lower('%1')"_s.arg(partner);
        // Each rp gives one line, its fields joined by spaces, and the lines are joined by '/': "R
        // 0 120.5 ..." splits into rp "R" and nine sums.
        const QString rows = scalar(
            u"select string_agg(line, '/') from (select rp || ' ' || concat_ws(' ', %1) as line "
            u"from (%2) r%3 group by rp) s"_s.arg(sums.join(u", "_s), report, where));
        Buckets buckets;
        // Skipping empty parts makes an empty result an empty map.
        for (const QString& row : rows.split(u'/', Qt::SkipEmptyParts)) {
            QStringList values = row.split(u' ');
            const QString rp = values.takeFirst();
            // Formatting with the grid's locale compares the texts that the chart shows, not raw
            // doubles.
            for (QString& value : values)
                value = grid::formatSum(value.toDouble(), window().cxGrid1DBTableView1.locale());
            buckets[rp] = values;
        }
        return buckets;
    }
    // The chart's bars, as the model draws them and a screen reader reads
    // them, which must say the same.
    Buckets fromChart() const {
        const aging::BucketsChart& chart = *window().ChartBuckets;
        // Each bar must have an accessible child whose name contains "bucket: value ".
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(window().ChartBuckets);
        EXPECT_EQ(read->childCount(), int(chart.bars().size()));
        Buckets buckets;
        for (int i = 0; i < int(chart.bars().size()); ++i) {
            const aging::BucketBar& bar = chart.bars()[size_t(i)];
            const QString value = grid::formatSum(bar.value, window().cxGrid1DBTableView1.locale());
            EXPECT_TRUE(read->child(i)
                            ->text(QAccessible::Name)
                            .contains(u"%1: %2 "_s.arg(bar.bucket, value)))
                << read->child(i)->text(QAccessible::Name).toStdString();
            // Any part other than "Receivables" is counted as a payable.
            buckets[bar.part == u"Receivables"_s ? u"R"_s : u"P"_s] << value;
        }
        return buckets;
    }
};

TEST_F(ChartTest, BarsAreTheBucketsOfTheRowsShownAfterEverySearchFilterAndRefresh) {
    searchFor(u"EUR"_s, u"5"_s);
    window().CheckBoxChart->setChecked(true);
    ASSERT_TRUE(window().ChartBuckets->isVisible());
    grid::GridModel& model = window().cxGrid1DBTableView1;
    EXPECT_EQ(fromChart(), fromDatabase());
    EXPECT_EQ(fromChart().size(), 2u) << "receivables and payables apart";
    // Drawn in the grid's colours: the header's blue, the group-by box's amber.
    const QColor receivables(0x316AC5), payables(0xFED547);
    EXPECT_GT(pixelsOf(*window().ChartBuckets, receivables), 100);
    EXPECT_GT(pixelsOf(*window().ChartBuckets, payables), 100);

    // The lower-case filter leaves only Alfa SRL's rows.
    model.setFilterValue(0, u"alfa srl"_s);
    EXPECT_EQ(fromChart(), fromDatabase(u"Alfa SRL"_s));
    EXPECT_EQ(fromChart().size(), 1u) << "the receivables alone";
    EXPECT_EQ(pixelsOf(*window().ChartBuckets, payables), 0);
    // The second bar is the receivables' 1-30 bucket, and its text must match the footer sum of
    // column 15.
    EXPECT_EQ(window().ChartBuckets->barText(window().ChartBuckets->bars()[1]),
              u"1-30 days: %1 EUR"_s.arg(model.footerSumText(15)))
        << "the bar and the footer under \"1-30 (repCurr) DaysDelay\"";

    model.clearFilter();
    searchFor(u"EUR"_s, u"2"_s);
    EXPECT_EQ(fromChart(), fromDatabase());

    // A changed amount in the database must reach the chart only through refresh; finishWork waits
    // for the window to finish that work.
    exec(u"update doc_partener set val_mon = 2000 where nr_doc = 'A1'"_s);
    window().cxGrid1->refresh();
    testsupport::finishWork(window());
    EXPECT_EQ(fromChart(), fromDatabase());
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(window().ChartBuckets);
    EXPECT_EQ(read->text(QAccessible::Name), u"Overdue buckets"_s);
    EXPECT_TRUE(read->text(QAccessible::Description).startsWith(u"Receivables, Not yet due: "_s))
        << read->text(QAccessible::Description).toStdString();
}

// Hidden, the chart adds nothing to the footer's sums; the toggle stays as
// the user left it when the window is closed and shown again.
TEST_F(ChartTest, HiddenTheChartCostsNothingAndItsToggleIsKept) {
    searchFor(u"EUR"_s, u"5"_s);
    grid::GridModel& model = window().cxGrid1DBTableView1;
    // The count before the chart is turned on; turning it on adds 18 footer items, two parts of
    // nine buckets each.
    const size_t footerItems = model.footerSumItems().size();
    window().CheckBoxChart->setChecked(true);
    EXPECT_EQ(model.footerSumItems().size(), footerItems + 18);
    // Closing empties the rows but keeps the toggle's state.
    window().close();
    window().show();
    EXPECT_TRUE(window().CheckBoxChart->isChecked());
    EXPECT_TRUE(window().ChartBuckets->isVisible());
    EXPECT_TRUE(window().ChartBuckets->bars().empty()) << "no rows after the window was closed";
    EXPECT_EQ(window().ChartBuckets->description(), u"No rows are shown."_s);
    window().CheckBoxChart->setChecked(false);
    EXPECT_FALSE(window().ChartBuckets->isVisible());
    EXPECT_EQ(model.footerSumItems().size(), footerItems);
    // The grid starts within 20 pixels below the group box once the chart is hidden.
    EXPECT_GT(window().cxGrid1->y(), window().GroupBox1->geometry().bottom());
    EXPECT_LT(window().cxGrid1->y(), window().GroupBox1->geometry().bottom() + 20)
        << "the grid takes the chart's room back";
}

}  // namespace
}  // namespace agingtest
