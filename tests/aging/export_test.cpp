// The Export button: what the save dialog proposes, and what the user sees
// after the workbook is written or refused.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "agingfixture.h"
#include "core/announcement.h"
#include "data/u_dmCon.h"
#include "gridview/datagrid.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/dateedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "tests/support/finishwork.h"
#include "tests/xlsx/workbookreader.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {
namespace {

using ExportTest = AgingTest;

TEST_F(ExportTest, ExportWritesTheChosenWorkbookOrTellsWhyNot) {
    struct Case {
        QString chosen;   // relative to a scratch folder; empty: the dialog is cancelled
        QString written;  // the file expected afterwards, or empty
        QStringList informations;
        QString errorStart;
    };
    const Case cases[] = {
        {{}, {}, {}, {}},
        {u"report"_s, u"report.xlsx"_s, {u"OK"_s}, {}},
        {u"missing/report.xlsx"_s, {}, {}, u"Cannot create file \""_s},
    };
    searchAtFixtureDay();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        const QTemporaryDir folder;
        dialogs.informations.clear();
        dialogs.errors.clear();
        dialogs.saveAnswer =
            c.chosen.isEmpty() ? std::nullopt : std::optional(folder.filePath(c.chosen));
        fAccountsPayableReceivableAging->Button1->click();
        testsupport::finishWork(*fAccountsPayableReceivableAging);
        EXPECT_EQ(dialogs.informations, c.informations);
        EXPECT_EQ(dialogs.errors.size(), c.errorStart.isEmpty() ? 0 : 1);
        for (const QString& error : dialogs.errors)
            EXPECT_TRUE(error.startsWith(c.errorStart)) << error.toStdString();
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        EXPECT_EQ(files, c.written.isEmpty() ? QStringList() : QStringList{c.written});
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(fAccountsPayableReceivableAging->cxGrid1->isEnabled());
    }
    ASSERT_EQ(dialogs.saveRequests.size(), std::size(cases));
    for (const wt::SaveFileRequest& request : dialogs.saveRequests) {
        EXPECT_EQ(request.filter, u"*.xlsx"_s);
        EXPECT_EQ(request.proposedName, u"ReceivablesPayablesAgingAnalysis.xlsx"_s);
        EXPECT_EQ(request.folder,
                  QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
}

// A report of some ten thousand rows, so that the export reports its
// progress and packs its workbook for a while, and an older workbook in the
// place the user chooses, which a stopped export must leave as it was.
class StoppedExportTest : public ExportTest {
  protected:
    static constexpr char kOlderWorkbook[] = "the older workbook";

    void SetUp() override {
        ExportTest::SetUp();
        exec(
            u"alter view view_rest_mon_com_ps_rl rename to wt_small_report; "
            u"create view view_rest_mon_com_ps_rl as select r.* from wt_small_report r, "
            u"generate_series(1, 500); grant select on view_rest_mon_com_ps_rl to vek"_s);
        searchAtFixtureDay();
        ASSERT_GT(window().cxGrid1DBTableView1.rowCount(), 1024);
        ASSERT_TRUE(folder.isValid());
        QFile older(path());
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write(kOlderWorkbook);
        dialogs.saveAnswer = path();
    }

    static TfAccountsPayableReceivableAging& window() { return *fAccountsPayableReceivableAging; }
    QString path() const { return folder.filePath(u"report.xlsx"_s); }

    // The window is free at once; a workbook being packed is left to finish
    // alone, and takes its temporary file with it when done.
    void expectStoppedAndTheOlderWorkbookKept() {
        EXPECT_FALSE(window().isBusy());
        EXPECT_EQ(dialogs.informations, QStringList{u"The export was stopped."_s});
        EXPECT_EQ(dialogs.errors, QStringList());
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return QDir(folder.path()).entryList(QDir::Files) == QStringList{u"report.xlsx"_s};
        }));
        QFile older(path());
        ASSERT_TRUE(older.open(QIODevice::ReadOnly));
        EXPECT_EQ(older.readAll(), kOlderWorkbook);
        EXPECT_FALSE(window().ProgressBarExport->isVisible());
        EXPECT_TRUE(window().cxGrid1->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    const QTemporaryDir folder;
};

// The rows go out in slices from the event loop: the window answers
// meanwhile, its inputs take nothing, and Escape ends the export at once.
TEST_F(StoppedExportTest, EscapeStopsTheExportAndLeavesTheOlderWorkbook) {
    struct Seen {
        bool barShown = false;
        bool gridEnabled = true;
        bool searchEnabled = true;
        QString status;
    } seen;
    QTimer::singleShot(0, [&] {
        seen = {window().ProgressBarExport->isVisible(), window().cxGrid1->isEnabled(),
                window().Button2->isEnabled(), window().LabelWorkStatus->text()};
        QTest::keyClick(&window(), Qt::Key_Escape);
    });
    window().Button1->click();
    testsupport::finishWork(window());
    EXPECT_TRUE(seen.barShown);
    EXPECT_FALSE(seen.gridEnabled);
    EXPECT_FALSE(seen.searchEnabled);
    EXPECT_TRUE(seen.status.startsWith(u"Exporting: "_s)) << seen.status.toStdString();
    expectStoppedAndTheOlderWorkbookKept();
}

// Packing the written parts into the file is the export's last step, seconds
// long for a large grid, on a thread of its own: the status line says what it
// does, the bar is busy, and a stop frees the window at once while the
// packing goes on alone and then leaves no new file.
TEST_F(StoppedExportTest, AStopWhileTheWorkbookIsPackedFreesTheWindowAtOnce) {
    bool packingSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString status = window().LabelWorkStatus->text();
        if (packingSeen || !status.endsWith(u", packing the workbook"_s)) return;
        packingSeen = true;
        EXPECT_TRUE(status.startsWith(u"Exporting: "_s)) << status.toStdString();
        EXPECT_EQ(window().ProgressBarExport->maximum(), 0);
        QTest::keyClick(&window(), Qt::Key_Escape);
        EXPECT_FALSE(window().isBusy());
    });
    watch.start(1);
    window().Button1->click();
    testsupport::finishWork(window());
    EXPECT_TRUE(packingSeen);
    expectStoppedAndTheOlderWorkbookKept();
}

// The session as a login leaves it.
class LoggedInExportTest : public ExportTest {
  protected:
    void SetUp() override {
        ExportTest::SetUp();
        dmCon->glUser = u"ana"_s;
        dmCon->glCompany = u"Demo & Co"_s;
    }
};

TEST_F(LoggedInExportTest, TheWorkbookNamesTheParametersOfTheSearchThatMadeItsRows) {
    TfAccountsPayableReceivableAging& window = *fAccountsPayableReceivableAging;
    window.cxButtonEditCurrency->setText(u"EURO"_s);
    window.EditExchange->setText(u"4.97"_s);
    searchAtFixtureDay();
    const QString shownDay = window.cxDateEdit1->text();
    ASSERT_FALSE(shownDay.trimmed().isEmpty());
    // Changed after the Search: the rows are still those of the Search.
    window.EditExchange->setText(u"5"_s);
    window.cxDateEdit1->clear();
    window.cxGrid1DBTableView1.setGrouping({0});
    const QTemporaryDir folder;
    dialogs.saveAnswer = folder.filePath(u"report.xlsx"_s);
    window.Button1->click();
    testsupport::finishWork(window);
    ASSERT_EQ(dialogs.informations, QStringList{u"OK"_s});
    const QJsonObject book = xlsxtest::readWorkbook(folder.filePath(u"report.xlsx"_s));
    const QJsonObject properties = book[u"properties"].toObject();
    EXPECT_EQ(properties[u"title"].toString(), u"Receivables payables aging analysis"_s);
    EXPECT_EQ(properties[u"subject"].toString(),
              u"Issued until %1, Receipts/Payments until %1, EUR at 4.97"_s.arg(shownDay));
    EXPECT_EQ(properties[u"author"].toString(), u"ana"_s);
    EXPECT_EQ(properties[u"company"].toString(), u"Demo & Co"_s);
    EXPECT_EQ(properties[u"comments"].toString(), u"No filter. Grouped by: Partner."_s);
    EXPECT_TRUE(book[u"page"][u"header"].toString().endsWith(properties[u"subject"].toString()));
}

// Rows gone with the report take their parameters with them: the grid that
// is exported then shows no Search.
TEST_F(LoggedInExportTest, TheWorkbookNamesNoSearchWhoseRowsAreGone) {
    TfAccountsPayableReceivableAging& window = *fAccountsPayableReceivableAging;
    struct Case {
        const char* name;
        std::function<void()> dropTheRows;
    };
    const Case cases[] = {
        {"closed and shown again",
         [&] {
             window.close();
             window.show();
         }},
        {"a Search whose report failed",
         [&] {
             exec(u"alter view view_rest_mon_com_ps_rl rename to hidden_view"_s);
             searchAtFixtureDay();
             exec(u"alter view hidden_view rename to view_rest_mon_com_ps_rl"_s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.cxButtonEditCurrency->setText(u"EURO"_s);
        searchAtFixtureDay();
        ASSERT_TRUE(window.dsview_rest_mon_com_ps_rl.isOpen());
        c.dropTheRows();
        ASSERT_FALSE(window.dsview_rest_mon_com_ps_rl.isOpen());
        const QTemporaryDir folder;
        dialogs.saveAnswer = folder.filePath(u"report.xlsx"_s);
        window.Button1->click();
        testsupport::finishWork(window);
        const QJsonObject book = xlsxtest::readWorkbook(folder.filePath(u"report.xlsx"_s));
        EXPECT_EQ(book[u"properties"][u"subject"].toString(), QString());
        EXPECT_FALSE(book[u"page"][u"header"].toString().contains(u"EUR at"_s));
    }
}

// The end of a Search and of an export is told to readers without moving
// the focus, with the rows found or written and where.
TEST_F(ExportTest, TheEndsOfASearchAndAnExportAreToldToReaders) {
    const auto told = [](const QString& text) {
        return QTest::qWaitFor(
            [&] { return wt::lastAnnouncement(*fAccountsPayableReceivableAging) == text; }, 3000);
    };
    searchAtFixtureDay();
    TfAccountsPayableReceivableAging& window = *fAccountsPayableReceivableAging;
    const int rows = window.cxGrid1->model().recordCount();
    ASSERT_GT(rows, 1);
    EXPECT_TRUE(told(u"Search finished: %1 rows"_s.arg(rows)))
        << wt::lastAnnouncement(*fAccountsPayableReceivableAging).toStdString();
    const QTemporaryDir folder;
    dialogs.saveAnswer = folder.filePath(u"told"_s);
    window.Button1->click();
    testsupport::finishWork(window);
    EXPECT_TRUE(told(u"Export finished: %1 rows written to %2"_s.arg(rows).arg(
        QFileInfo(folder.filePath(u"told.xlsx"_s)).absoluteFilePath())))
        << wt::lastAnnouncement(*fAccountsPayableReceivableAging).toStdString();
}

}  // namespace
}  // namespace agingtest
