// The aging window as a keyboard user meets it: where Tab takes the focus.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "agingfixture.h"
#include "gridview/datagrid.h"
#include "reports/aging/bucketschart.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/dateedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {
namespace {

TfAccountsPayableReceivableAging& window() { return *fAccountsPayableReceivableAging; }

// The control that holds the focus, by its designed name; the grid's inner
// parts count as the grid.
QString focusedControl() {
    const QWidget* focus = QApplication::focusWidget();
    const std::pair<const QWidget*, QString> controls[] = {
        {window().cxDateEdit1, u"cxDateEdit1"_s},
        {window().cxDateEdit2, u"cxDateEdit2"_s},
        {window().cxButtonEditCurrency->button(), u"cxButtonEditCurrency's button"_s},
        {window().cxButtonEditCurrency, u"cxButtonEditCurrency"_s},
        {window().EditExchange, u"EditExchange"_s},
        {window().Button2, u"Button2"_s},
        {window().cxGrid1.get(), u"cxGrid1"_s},
        {window().Button1, u"Button1"_s},
        {window().ButtonPrint, u"ButtonPrint"_s},
        {window().ButtonPdf, u"ButtonPdf"_s},
        {window().CheckBoxChart, u"CheckBoxChart"_s},
        {window().ChartBuckets, u"ChartBuckets"_s},
    };
    for (const auto& [control, name] : controls)
        if (focus == control || (focus && control->isAncestorOf(focus))) return name;
    return focus ? u"other: "_s + QString::fromUtf8(focus->metaObject()->className()) + u" "_s +
                       focus->objectName()
                 : u"none"_s;
}

using WindowTest = AgingTest;

// The designed order: the dates, the rate, Search, the currency and its
// "..." button, the chart
// when shown, the grid (as one stop, with rows or without), Export, Print,
// Save as PDF, the chart's toggle, and round again.
TEST_F(WindowTest, TabGoesThroughTheControlsInTheirDesignedOrder) {
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    for (const bool withRows : {false, true}) {
        SCOPED_TRACE(withRows ? "with rows and the chart" : "before the Search");
        if (withRows) searchAtFixtureDay();
        window().CheckBoxChart->setChecked(withRows);
        QStringList designed = {u"cxDateEdit2"_s, u"EditExchange"_s, u"Button2"_s,
                                u"cxButtonEditCurrency"_s, u"cxButtonEditCurrency's button"_s};
        if (withRows) designed << u"ChartBuckets"_s;
        designed << u"cxGrid1"_s << u"Button1"_s << u"ButtonPrint"_s << u"ButtonPdf"_s
                 << u"CheckBoxChart"_s << u"cxDateEdit1"_s;
        window().cxDateEdit1->setFocus();
        QStringList visited;
        for (qsizetype i = 0; i < designed.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusedControl();
        }
        EXPECT_EQ(visited, designed);
        QStringList back;
        for (qsizetype i = 0; i < designed.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            back << focusedControl();
        }
        QStringList reversed(designed.rbegin() + 1, designed.rend());
        reversed << designed.last();
        EXPECT_EQ(back, reversed);
    }
}

// The grid stays one stop when the keyboard goes through its filter row:
// Up from the rows enters it, and Tab past its last cell or Shift+Tab
// before its first goes on as from the rows.
TEST_F(WindowTest, TheFilterRowKeepsTheDesignedOrderAroundTheGrid) {
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    const auto inFilterRow = [] {
        return window().cxGrid1->filterRow()->isAncestorOf(QApplication::focusWidget());
    };
    const auto enterFilterRow = [&] {
        window().cxButtonEditCurrency->button()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        return inFilterRow();
    };
    const int cells = window().cxGrid1->model().columnCount();
    for (const bool withRows : {false, true}) {
        SCOPED_TRACE(withRows ? "with rows" : "before the Search");
        if (withRows) searchAtFixtureDay();
        ASSERT_TRUE(enterFilterRow());
        for (int i = 0; i < cells && inFilterRow(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focusedControl(), u"cxButtonEditCurrency's button"_s);
        ASSERT_TRUE(enterFilterRow());
        for (int i = 0; i < cells && inFilterRow(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focusedControl(), u"Button1"_s);
    }
}

}  // namespace
}  // namespace agingtest
