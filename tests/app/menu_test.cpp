// The main window: its two states, the Login button and the menu dispatch.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <tuple>

#include "app/startup.h"
#include "app/u_fJobwiseDetailedReport.h"
#include "app/u_fJobwiseSummaryReport.h"
#include "app/u_fMenuTalvor.h"
#include "data/u_dmCon.h"
#include "login/u_fLogin.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "tests/support/fakedialogs.h"
#include "ui/windowstyle.h"

namespace {

const QString kWorkInProgress = QStringLiteral("Work in progress");

// Each test builds the application's objects afresh through the start-up creation steps and shows
// the main window, with the fake dialogs recording every message and standing in for each modal
// run. Members are destroyed in reverse order, so objects goes before dialogs.
class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        wt::installDesignFonts();  // as the client does at start
        objects.create(app::creationSteps());
        fMenuTalvor->show();
    }

    // Searches every level of the tree for an exact match. A test fails unless exactly one entry
    // matches, and value(0) yields null when none does, so no test reads past an empty list.
    QTreeWidgetItem* node(const QString& text) const {
        const auto found =
            fMenuTalvor->TreeView1->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.value(0);
    }
    // Moving the current item from code changes the selection the same way a click or key would,
    // without needing the window on screen.
    void choose(const QString& text) const { fMenuTalvor->TreeView1->setCurrentItem(node(text)); }

    // Stands in for the login dialog's modal run. It checks that the dialog run is fLogin, sets
    // glLoggedIn to the outcome and returns Accepted or Rejected to match, so the flag and the
    // result agree before the click is answered.
    void pressLoginAndLogIn(bool succeeds) {
        dialogs.modalRun = [succeeds](QDialog& window) {
            EXPECT_EQ(&window, fLogin);
            dmCon->glLoggedIn = succeeds;
            return int(succeeds ? QDialog::Accepted : QDialog::Rejected);
        };
        fMenuTalvor->ButtonLogin->click();
    }

    testsupport::FakeDialogs dialogs;
    app::CreatedObjects objects;
};

// Logged out, the login panel spans y 0 to 48 and the version strip starts right under it at y 49,
// 19 high. The label's right edge meets the strip's contents edge, and the menu panel stays
// hidden.
TEST_F(MainWindow, LoggedOutShowsTheLoginButtonAboveTheVersionStrip) {
    const TfMenuTalvor& window = *fMenuTalvor;
    EXPECT_EQ(window.size(), QSize(341, 340));
    EXPECT_EQ(window.Label1->text(), QStringLiteral("wTalvor v.2021.04.07 "));
    EXPECT_EQ(window.PanelLogin->geometry(), QRect(0, 0, 341, 49));
    EXPECT_EQ(window.ButtonLogin->geometry(), QRect(8, 8, 81, 35));
    EXPECT_EQ(window.PanelVersion->geometry(), QRect(0, 49, 341, 19));
    EXPECT_EQ(window.Label1->geometry().right(), window.PanelVersion->contentsRect().right());
    EXPECT_FALSE(window.PanelMenu->isVisible());
}

// Two failed logins leave the window as it was. The third succeeds: the login panel goes, the
// strip moves up to y 0, and the menu takes the rest, 340 - 19 = 321 pixels high.
TEST_F(MainWindow, OnlyASuccessfulLoginShowsTheMenuForGood) {
    pressLoginAndLogIn(false);
    pressLoginAndLogIn(false);
    EXPECT_TRUE(fMenuTalvor->PanelLogin->isVisible());
    EXPECT_FALSE(fMenuTalvor->PanelMenu->isVisible());

    pressLoginAndLogIn(true);
    const TfMenuTalvor& window = *fMenuTalvor;
    EXPECT_FALSE(window.PanelLogin->isVisible());
    EXPECT_EQ(window.PanelVersion->geometry(), QRect(0, 0, 341, 19));
    EXPECT_EQ(window.PanelMenu->geometry(), QRect(0, 19, 341, 340 - 19));
    EXPECT_TRUE(window.TreeView1->isVisible());
    EXPECT_EQ(window.TreeView1->topLevelItemCount(), 2);
    for (int i = 0; i < window.TreeView1->topLevelItemCount(); ++i)
        EXPECT_FALSE(window.TreeView1->topLevelItem(i)->isExpanded());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// Each step records the number of information messages after the selection moves. The group
// entries add none, and each move onto a report entry adds one. Choosing the entry that is already
// current adds none, because the selection does not change.
TEST_F(MainWindow, EntriesAnswerWhenTheSelectionMovesOntoThem) {
    const struct {
        QString choice;
        int messagesAfter;
    } steps[] = {
        {"Job Reports", 0},
        {"Jobwise summary report", 1},
        {"Jobwise summary report", 1},  // already selected: no change
        {"Jobwise detailed report", 2},
        {"Jobwise summary report", 3},
        {"Financial Reports", 3},
    };
    for (const auto& step : steps) {
        choose(step.choice);
        EXPECT_EQ(dialogs.informations.size(), step.messagesAfter) << step.choice.toStdString();
    }
    // All three messages are the placeholder's text, and neither report window opens.
    EXPECT_EQ(dialogs.informations, QStringList(3, kWorkInProgress));
    EXPECT_FALSE(fJobwiseSummaryReport->isVisible());
    EXPECT_FALSE(fJobwiseDetailedReport->isVisible());
}

TEST_F(MainWindow, ArrowKeysTriggerEntriesAsAClickDoes) {
    QTreeWidget* tree = fMenuTalvor->TreeView1;
    choose(QStringLiteral("Job Reports"));
    // Right opens Job Reports so that each Down lands on one of its children, and each of those
    // moves is answered.
    QTest::keyClick(tree, Qt::Key_Right);  // expands
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Jobwise summary report"));
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Jobwise detailed report"));
    EXPECT_EQ(dialogs.informations, QStringList(2, kWorkInProgress));
}

// Closing the aging window and choosing its entry again does nothing, because the selection stays
// put. Moving away to Financial Reports and back shows the window once more.
TEST_F(MainWindow, TheAgingEntryShowsItsWindowWhenTheSelectionMovesOntoIt) {
    choose(QStringLiteral("Accounts payable/receivable - aging"));
    EXPECT_TRUE(fAccountsPayableReceivableAging->isVisible());
    fAccountsPayableReceivableAging->close();
    choose(QStringLiteral("Accounts payable/receivable - aging"));
    EXPECT_FALSE(fAccountsPayableReceivableAging->isVisible());
    choose(QStringLiteral("Financial Reports"));
    choose(QStringLiteral("Accounts payable/receivable - aging"));
    EXPECT_TRUE(fAccountsPayableReceivableAging->isVisible());
    EXPECT_TRUE(dialogs.informations.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// After its window was closed the aging entry is still selected: choosing it
// again by mouse or key shows the window again, without moving the selection.
TEST_F(MainWindow, AClickADoubleClickOrEnterOnTheSelectedEntryShowsItsWindowAgain) {
    // Logging in shows the tree. Expanding the parent gives the entry a visual rect, and waiting
    // for exposure makes that rect's centre a real point to click.
    pressLoginAndLogIn(true);
    QTreeWidget* tree = fMenuTalvor->TreeView1;
    QTreeWidgetItem* aging = node(QStringLiteral("Accounts payable/receivable - aging"));
    aging->parent()->setExpanded(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fMenuTalvor));
    const QPoint onAging = tree->visualItemRect(aging).center();
    const struct {
        const char* gesture;
        std::function<void()> make;
    } gestures[] = {
        {"click", [&] { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onAging); }},
        {"double click",  // as the window system delivers it: press, release, press, release
         [&] {
             // The double click goes to the window handle, at the viewport point mapped into the
             // main window's coordinates.
             QTest::mouseDClick(fMenuTalvor->windowHandle(), Qt::LeftButton, {},
                                tree->viewport()->mapTo(fMenuTalvor, onAging));
         }},
        {"Enter", [&] { QTest::keyClick(tree, Qt::Key_Return); }},
        {"Enter on the keypad", [&] { QTest::keyClick(tree, Qt::Key_Enter, Qt::KeypadModifier); }},
    };
    // The entry is made current once, before any gesture, so that no gesture's effect can come
    // from a selection change.
    tree->setCurrentItem(aging);
    for (const auto& gesture : gestures) {
        // Closing first means that any visibility afterwards comes from this gesture alone.
        fAccountsPayableReceivableAging->close();
        tree->setFocus();
        gesture.make();
        EXPECT_TRUE(fAccountsPayableReceivableAging->isVisible()) << gesture.gesture;
        EXPECT_EQ(tree->currentItem(), aging) << gesture.gesture;
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// A click that moves the selection is answered once, by the change; the
// placeholders answer only when the selection moves onto them.
TEST_F(MainWindow, AClickThatMovesTheSelectionAnswersOnce) {
    pressLoginAndLogIn(true);
    QTreeWidget* tree = fMenuTalvor->TreeView1;
    QTreeWidgetItem* summary = node(QStringLiteral("Jobwise summary report"));
    summary->parent()->setExpanded(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fMenuTalvor));
    const QPoint onSummary = tree->visualItemRect(summary).center();
    // The first click moves the selection onto the summary entry, which gives one message. A
    // second click and then Enter on the same entry add nothing.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onSummary);
    EXPECT_EQ(dialogs.informations, QStringList(1, kWorkInProgress));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, onSummary);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(dialogs.informations, QStringList(1, kWorkInProgress));
}

// Each window is checked for its exact title, its client size, an 11-pixel Tahoma font, and a
// window colour equal to its button colour. The summary report's title is compared with its
// leading space.
TEST_F(MainWindow, WindowsWearTheSharedDefaults) {
    const struct {
        QWidget* window;
        QString caption;
        QSize clientSize;
    } windows[] = {
        {fMenuTalvor, "fMenuTalvor", {341, 340}},
        {fLogin, "fLogin", {297, 222}},
        {fJobwiseSummaryReport, " fJobwiseSummaryReport", {589, 389}},
        {fJobwiseDetailedReport, "fJobwiseDetailedReport", {583, 369}},
    };
    for (const auto& w : windows) {
        EXPECT_EQ(w.window->windowTitle(), w.caption);
        EXPECT_EQ(w.window->size(), w.clientSize) << w.caption.toStdString();
        EXPECT_EQ(w.window->font().family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(w.window->font().pixelSize(), 11);
        EXPECT_EQ(w.window->palette().color(QPalette::Window),
                  w.window->palette().color(QPalette::Button));
    }
}

}  // namespace

// Readers take a frame for a window, which Orca then ignores the focus in:
// the panels read as panels, the windows as windows, each named.
TEST_F(MainWindow, ReadersFindPanelsInsideAWindowNotWindowsInsideIt) {
    // The main window reads as a window and the login dialog as a dialog. The three frames read as
    // panes, each under its own name.
    const std::tuple<QWidget*, QAccessible::Role, const char*> parts[] = {
        {fMenuTalvor, QAccessible::Window, "wTalvor main window"},
        {fMenuTalvor->PanelLogin, QAccessible::Pane, "Login"},
        {fMenuTalvor->PanelMenu, QAccessible::Pane, "Menu"},
        {fMenuTalvor->PanelVersion, QAccessible::Pane, "Version"},
        {fLogin, QAccessible::Dialog, "Login"},
    };
    for (const auto& [part, role, name] : parts) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(part);
        // A part without an accessible interface stops the test, since the next lines would use a
        // null interface.
        ASSERT_NE(read, nullptr) << name;
        EXPECT_EQ(read->role(), role) << name;
        EXPECT_EQ(read->text(QAccessible::Name), name);
    }
}
