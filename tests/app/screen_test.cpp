// Windows on the screens offices have: ctest runs this program on a 1366x768
// and a 1600x1200 screen (the offscreen platform's configuration) at scales
// 1, 1.25, 1.5 and 2. Every window opens within the screen's work area, and
// the aging window keeps its parameters reachable at any size it allows.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include "app/startup.h"
#include "app/u_fMenuTalvor.h"
#include "data/u_dmCon.h"
#include "gridview/datagrid.h"
#include "login/u_fLogin.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/dateedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "reports/aging/u_fCurrency.h"
#include "tests/support/fakedialogs.h"
#include "ui/windowstyle.h"

namespace {

// The frame margins add 2 pixels across and 27 down. For a 1067x780 work area, the width becomes
// 1067 - 2 = 1065, and 650 + 27 fits in 780, so the height stays 650. For 1093x584, the result is
// 1091 by 584 - 27 = 557. With a 700x400 minimum on a 683x384 area, the minimum wins.
TEST(WorkArea, AWindowShrinksToTheWorkAreaWithItsFrameButNotBelowItsMinimum) {
    const QMargins openboxFrame(1, 22, 1, 5);
    const struct {
        const char* what;
        QSize size, minimum;
        QRect workArea;
        QSize fitted;
    } cases[] = {
        {"fits as designed", {1100, 650}, {480, 400}, {0, 0, 1600, 1170}, {1100, 650}},
        {"1.5 on 1600x1200", {1100, 650}, {480, 400}, {0, 0, 1067, 780}, {1065, 650}},
        {"1.25 on 1366x768 with a panel", {1100, 650}, {480, 400}, {0, 30, 1093, 584}, {1091, 557}},
        {"2 on 1366x768", {1100, 650}, {480, 300}, {0, 0, 683, 384}, {681, 357}},
        {"the minimum wins", {1100, 650}, {700, 400}, {0, 0, 683, 384}, {700, 400}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wt::sizeWithinWorkArea(c.size, c.minimum, c.workArea, openboxFrame), c.fitted)
            << c.what;
}

// Maps the control's origin up to its top-level window, so that controls nested at different
// depths compare in one frame.
QRect inWindow(const QWidget& control) {
    return QRect(control.mapTo(control.window(), QPoint(0, 0)), control.size());
}

// Every parameter, Search and Export lie whole inside the client area and
// apart; the grid keeps room for its bars and a few rows.
void expectControlsReachable(const TfAccountsPayableReceivableAging& window) {
    // Each of the ten controls must lie inside the client area and inside GroupBox1, except
    // Button1, which sits outside the group. The inner loop starts at i + 1, so each of the 45
    // pairs is checked for overlap once.
    const std::pair<const QWidget*, const char*> controls[] = {
        {window.Label1, "Label1"},   {window.cxDateEdit1, "cxDateEdit1"},
        {window.Label2, "Label2"},   {window.cxDateEdit2, "cxDateEdit2"},
        {window.Label3, "Label3"},   {window.cxButtonEditCurrency, "cxButtonEditCurrency"},
        {window.Label4, "Label4"},   {window.EditExchange, "EditExchange"},
        {window.Button2, "Button2"}, {window.Button1, "Button1"},
    };
    const QRect client = window.rect();
    for (size_t i = 0; i < std::size(controls); ++i) {
        const auto& [control, name] = controls[i];
        EXPECT_TRUE(client.contains(inWindow(*control))) << name << " is cut off";
        // geometry() is in the parent's coordinates, so this comparison with the group's own rect
        // holds for controls placed directly in the group.
        EXPECT_TRUE(window.GroupBox1->rect().contains(control->geometry()) ||
                    control == window.Button1)
            << name << " sticks out of its group";
        for (size_t j = i + 1; j < std::size(controls); ++j)
            EXPECT_FALSE(inWindow(*control).intersects(inWindow(*controls[j].first)))
                << name << " and " << controls[j].second << " overlap";
    }
    // The grid must lie between the group and Button1 and keep at least 150 pixels of height.
    const QRect grid = inWindow(*window.cxGrid1);
    EXPECT_TRUE(client.contains(grid));
    EXPECT_GE(grid.height(), 150);
    EXPECT_GT(grid.top(), inWindow(*window.GroupBox1).bottom());
    EXPECT_LT(grid.bottom(), inWindow(*window.Button1).top());
}

class Screen : public ::testing::Test {
  protected:
    void SetUp() override {
        wt::installDesignFonts();
        objects.create(app::creationSteps());
        fMenuTalvor->show();
        // Waiting for exposure gives the main window a screen and a real frame geometry before any
        // test reads them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fMenuTalvor));
    }
    // The screen's available geometry, less whatever the desktop reserves for panels, on the
    // screen the main window is shown on.
    QRect workArea() const { return fMenuTalvor->screen()->availableGeometry(); }
    void expectWithinWorkArea(const QWidget& window) const {
        // frameGeometry includes the window manager's frame, so the title bar and borders must fit
        // too.
        EXPECT_TRUE(workArea().contains(window.frameGeometry()))
            << window.windowTitle().toStdString() << " at " << window.frameGeometry().x() << ","
            << window.frameGeometry().y() << " " << window.frameGeometry().width() << "x"
            << window.frameGeometry().height() << " on a work area of " << workArea().width() << "x"
            << workArea().height();
    }

    testsupport::FakeDialogs dialogs;
    app::CreatedObjects objects;
};

TEST_F(Screen, EveryWindowOpensWithinTheWorkArea) {
    expectWithinWorkArea(*fMenuTalvor);
    fAccountsPayableReceivableAging->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fAccountsPayableReceivableAging));
    expectWithinWorkArea(*fAccountsPayableReceivableAging);
    // The login dialog and the currency picker are each shown, checked and hidden in turn.
    for (QWidget* dialog : std::initializer_list<QWidget*>{fLogin, fCurrency}) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        expectWithinWorkArea(*dialog);
        dialog->hide();
    }
}

// From the size it opens at down to the least it allows, the parameter row
// wraps rather than hide Search, the currency or the rate.
TEST_F(Screen, TheAgingWindowKeepsItsControlsReachableAtEverySizeItAllows) {
    TfAccountsPayableReceivableAging& window = *fAccountsPayableReceivableAging;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_LE(window.minimumWidth(), workArea().width());
    // The minimum height must leave 40 pixels of the work area for a title bar.
    EXPECT_LE(window.minimumHeight(), workArea().height() - 40) << "room for a title bar";
    const QSize opened = window.size();
    // The sizes run from the opened size downwards. QSize(1, 1) lies below any minimum, and the
    // check that follows confirms the window clamps it up.
    for (const QSize size : {opened, QSize(900, opened.height()), QSize(700, 500), QSize(500, 350),
                             window.minimumSize(), QSize(1, 1)}) {
        window.resize(size);
        // The trace reports the size the window actually took, which can differ from the one
        // requested.
        SCOPED_TRACE(testing::Message() << "at " << window.width() << "x" << window.height());
        EXPECT_GE(window.width(), window.minimumWidth());
        expectControlsReachable(window);
    }
}

}  // namespace
