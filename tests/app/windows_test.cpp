// Every window as a newcomer first sees it: every text reads in full, with
// the designed fonts registered and without them (ctest runs this program in
// both ways, at 96 and at 144 dpi), also in the grids' own bars however
// narrow the grid, and the windows are owned.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QWindow>
#include <mutex>

#include "app/startup.h"
#include "app/u_fJobwiseDetailedReport.h"
#include "app/u_fJobwiseSummaryReport.h"
#include "app/u_fMenuTalvor.h"
#include "data/u_dmCon.h"
#include "gridview/datagrid.h"
#include "gridview/gridparts.h"
#include "gridview/navigator.h"
#include "login/u_fLogin.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/dateedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "reports/aging/u_fCurrency.h"
#include "tests/support/fakedialogs.h"
#include "ui/windowstyle.h"

namespace {

// WTALVOR_TEST_DESIGN_FONTS=absent runs the client's start-up font step on
// an empty folder: the fresh machine without fonts-wine.
void installFontsOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (qgetenv("WTALVOR_TEST_DESIGN_FONTS") == "absent") {
            const QTemporaryDir empty;
            wt::installDesignFonts(empty.path());
        } else {
            wt::installDesignFonts();
        }
    });
}

QString nameOf(const QWidget& widget) {
    QString name = widget.metaObject()->className();
    if (!widget.objectName().isEmpty()) name += QLatin1Char(' ') + widget.objectName();
    return widget.window()->windowTitle() + QStringLiteral(": ") + name;
}

// Where a line edit draws its text: inside its frame and text margins, less
// the two-pixel margin on each side that the edit keeps for the cursor.
int textRoom(const QLineEdit& edit) {
    QStyleOptionFrame frame;
    frame.initFrom(&edit);
    frame.rect = edit.rect();
    frame.lineWidth = edit.hasFrame()
                          ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &edit)
                          : 0;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &edit);
    const QMargins margins = edit.textMargins();
    return contents.width() - margins.left() - margins.right() - 4;
}

int buttonTextRoom(const QAbstractButton& button) {
    const int frame = button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    return button.width() - 2 * frame - (button.icon().isNull() ? 0 : button.iconSize().width());
}

void expectFits(const QWidget& widget, const QString& text, int room) {
    const int needed = widget.fontMetrics().horizontalAdvance(text);
    EXPECT_LE(needed, room) << nameOf(widget).toStdString() << " cuts \"" << text.toStdString()
                            << "\" (" << QFontInfo(widget.font()).family().toStdString() << ")";
    EXPECT_LE(widget.fontMetrics().height(), widget.height()) << nameOf(widget).toStdString();
}

bool insideGrid(const QWidget& widget) {
    for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const grid::DataGrid*>(up)) return true;
    return false;
}

bool isControl(const QObject* object) {
    return qobject_cast<const QLabel*>(object) || qobject_cast<const QAbstractButton*>(object) ||
           qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QLineEdit*>(object);
}

// A control whose text would be hidden under a sibling is cut too.
void expectNoOverlap(const QWidget& window) {
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || !isControl(widget) || insideGrid(*widget)) continue;
        for (const QObject* object : widget->parentWidget()->children()) {
            const auto* sibling = qobject_cast<const QWidget*>(object);
            if (sibling == widget || !isControl(sibling) || !sibling->isVisible()) continue;
            EXPECT_FALSE(widget->geometry().intersects(sibling->geometry()))
                << nameOf(*widget).toStdString() << " and " << nameOf(*sibling).toStdString()
                << " overlap";
        }
    }
}

void expectGridHeadersFit(const grid::DataGrid& grid) {
    const QFontMetrics metrics(grid.look(grid::StyleElement::Header).font);
    for (int column : grid.model().visibleColumns()) {
        const QString caption = grid.model().columnDef(column).caption;
        EXPECT_LE(metrics.horizontalAdvance(caption), grid.headerCaptionRect(column).width())
            << nameOf(grid).toStdString() << " cuts the header \"" << caption.toStdString() << "\"";
    }
}

// The navigator's shown buttons and its information panel lie side by side
// within the bar, and the panel reads whole.
void expectNavigatorReads(const grid::DataGrid& grid) {
    const grid::Navigator& navigator = *grid.navigator();
    std::vector<const QWidget*> parts{navigator.info()};
    for (int i = 0; i < grid::navigatorButtonCount; ++i)
        if (navigator.button(grid::NavigatorButton(i))->isVisible())
            parts.push_back(navigator.button(grid::NavigatorButton(i)));
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(navigator.rect().contains(parts[i]->geometry()))
            << nameOf(*parts[i]).toStdString() << " sticks out of the navigator";
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                << nameOf(*parts[i]).toStdString() << " " << parts[i]->toolTip().toStdString()
                << " and " << nameOf(*parts[j]).toStdString() << " "
                << parts[j]->toolTip().toStdString() << " overlap";
    }
    const QLabel& info = *navigator.info();
    expectFits(info, info.text(), info.contentsRect().width());
}

// The tip a hover over a point of the widget shows; empty for none. Qt hides
// a tip with a delay; the one left from before goes at once.
QString tipAt(QWidget& widget, const QPoint& at) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel")) window->hide();
    QHelpEvent hover(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &hover);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The group-by box's hint reads whole, or shows where it is cut and whole on
// hover.
void expectGroupByHintReads(const grid::DataGrid& grid) {
    auto& box = static_cast<grid::GroupByBox&>(*grid.groupByBox());
    const QString shown = box.shownHint();
    const QFontMetrics metrics(grid.look(grid::StyleElement::GroupByBox).font);
    EXPECT_LE(metrics.horizontalAdvance(shown), box.hintRect().width())
        << nameOf(grid).toStdString() << " cuts the group-by hint \"" << shown.toStdString()
        << "\"";
    if (shown == grid::GroupByBox::hint()) return;
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(tipAt(box, box.hintRect().center()).toStdString(),
              grid::GroupByBox::hint().toStdString());
}

void expectGridPartsRead(const grid::DataGrid& grid) {
    // As the user sees the grid: after the bars have taken their texts' room.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    expectGridHeadersFit(grid);
    expectNavigatorReads(grid);
    expectGroupByHintReads(grid);
}

// Every label, button, editor and grid header of the window, as shown, and
// the grids' navigator and group-by box. The filter row and the footer are
// the grid's tests' matter.
void expectAllTextFits(const QWidget& window) {
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || insideGrid(*widget)) continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            expectFits(*label, label->text(), label->contentsRect().width());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            expectFits(*button, button->text(), buttonTextRoom(*button));
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            expectFits(*edit,
                       edit->text().isEmpty() ? edit->placeholderText() : edit->displayText(),
                       textRoom(*edit));
        else if (const auto* grid = qobject_cast<const grid::DataGrid*>(widget))
            expectGridPartsRead(*grid);
    }
    expectNoOverlap(window);
}

class Windows : public ::testing::Test {
  protected:
    void SetUp() override {
        installFontsOnce();
        objects.create(app::creationSteps());
        fMenuTalvor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fMenuTalvor));
    }

    void showAging() {
        fMenuTalvor->TreeView1->setCurrentItem(
            fMenuTalvor->TreeView1->findItems(QStringLiteral("Accounts payable/receivable - aging"),
                                              Qt::MatchExactly | Qt::MatchRecursive)[0]);
        ASSERT_TRUE(fAccountsPayableReceivableAging->isVisible());
    }

    testsupport::FakeDialogs dialogs;
    app::CreatedObjects objects;
};

TEST_F(Windows, EveryTextReadsInFull) {
    expectAllTextFits(*fMenuTalvor);
    dmCon->glLoggedIn = true;
    dialogs.modalRun = [](QDialog& login) {
        login.show();
        expectAllTextFits(login);
        login.hide();
        return int(QDialog::Accepted);
    };
    fMenuTalvor->ButtonLogin->click();
    expectAllTextFits(*fMenuTalvor);

    // The widest dates of the year in the second date editor.
    showAging();
    for (int month = 1; month <= 12; ++month) {
        fAccountsPayableReceivableAging->hide();
        fAccountsPayableReceivableAging->setClock([month] { return QDate(2026, month, 28); });
        fAccountsPayableReceivableAging->show();
        SCOPED_TRACE(month);
        expectAllTextFits(*fAccountsPayableReceivableAging);
    }
    for (QWidget* window : std::initializer_list<QWidget*>{fCurrency, fJobwiseSummaryReport,
                                                           fJobwiseDetailedReport}) {
        window->show();
        expectAllTextFits(*window);
        window->hide();
    }
}

TEST_F(Windows, TheDesignedFacesAreThereUnlessAbsent) {
    const QStringList families = QFontDatabase::families();
    const bool absent = qgetenv("WTALVOR_TEST_DESIGN_FONTS") == "absent";
    if (absent && families.contains(QStringLiteral("Tahoma")))
        GTEST_SKIP() << "this system has Tahoma of its own";
    const QFontInfo bold(wt::tahoma(11, true));
    EXPECT_EQ(bold.family() == QStringLiteral("Tahoma") && bold.bold(), !absent);
    const QFontInfo header(QFont(QStringLiteral("MS Sans Serif")));
    const QStringList designed{QStringLiteral("Tahoma"), QStringLiteral("MS Sans Serif")};
    EXPECT_EQ(designed.contains(header.family()), !absent) << header.family().toStdString();
}

// Each window but the main one stays in front of the window it belongs to; a
// modal one in front of the window it was called from. X11 writes the
// transient hint for windows of the dialog type only.
TEST_F(Windows, OwnedWindowsAreTransientForTheirOwner) {
    for (QWidget* window :
         std::initializer_list<QWidget*>{fLogin, fAccountsPayableReceivableAging, fCurrency,
                                         fJobwiseSummaryReport, fJobwiseDetailedReport}) {
        EXPECT_EQ(window->windowType(), Qt::Dialog) << window->windowTitle().toStdString();
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }
    EXPECT_EQ(fMenuTalvor->windowType(), Qt::Window);
    showAging();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fAccountsPayableReceivableAging));
    EXPECT_EQ(fAccountsPayableReceivableAging->windowHandle()->transientParent(),
              fMenuTalvor->windowHandle());

    QApplication::setActiveWindow(fAccountsPayableReceivableAging);
    fCurrency->setModal(true);
    fCurrency->show();
    EXPECT_EQ(fCurrency->windowHandle()->transientParent(),
              fAccountsPayableReceivableAging->windowHandle());
    fCurrency->hide();

    QApplication::setActiveWindow(fMenuTalvor);
    fLogin->setModal(true);
    fLogin->show();
    EXPECT_EQ(fLogin->windowHandle()->transientParent(), fMenuTalvor->windowHandle());
    fLogin->hide();
    EXPECT_EQ(fMenuTalvor->windowHandle()->transientParent(), nullptr);
}

TEST_F(Windows, EscapeLeavesTheLoginAndThePickerOpen) {
    for (QDialog* window : std::initializer_list<QDialog*>{fLogin, fCurrency}) {
        window->show();
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible()) << window->windowTitle().toStdString();
        window->hide();
    }
}

// What a screen reader reads of a window: every control it reaches, by its
// accessible name. Unnamed ones are listed by role and object name. Labels
// read as their texts and scroll bars as what they are; the grids' cells are
// read through the table (tests/grid/accessibility_test.cpp).
void collectUnnamed(QAccessibleInterface* node, QStringList& unnamed) {
    const QAccessible::Role role = node->role();
    if (role == QAccessible::ScrollBar || role == QAccessible::Table) return;
    if (!node->state().invisible && role != QAccessible::StaticText &&
        node->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << QStringLiteral("%1 %2")
                       .arg(int(role), 0, 16)
                       .arg(node->object() ? node->object()->objectName() + QStringLiteral(" (") +
                                                 node->object()->metaObject()->className() + u')'
                                           : QString());
    for (int index = 0; index < node->childCount(); ++index)
        if (QAccessibleInterface* child = node->child(index)) collectUnnamed(child, unnamed);
}

TEST_F(Windows, EveryControlIsNamedForScreenReaders) {
    dmCon->glLoggedIn = true;
    dialogs.modalRun = [](QDialog&) { return int(QDialog::Accepted); };
    fMenuTalvor->ButtonLogin->click();
    showAging();
    const std::vector<std::pair<QWidget*, QString>> windows = {
        {fMenuTalvor, "wTalvor main window"},
        {fLogin, "Login"},
        {fAccountsPayableReceivableAging, "Receivables payables aging analysis"},
        {fCurrency, "Currencies"}};
    for (const auto& [window, name] : windows) {
        window->show();
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(window);
        EXPECT_EQ(tree->text(QAccessible::Name).toStdString(), name.toStdString());
        QStringList unnamed;
        collectUnnamed(tree, unnamed);
        EXPECT_TRUE(unnamed.isEmpty())
            << name.toStdString() << ": " << unnamed.join(QStringLiteral(", ")).toStdString();
    }
    // The editors read as their labels.
    const auto nameOf = [](QWidget* control) {
        return QAccessible::queryAccessibleInterface(control)
            ->text(QAccessible::Name)
            .toStdString();
    };
    EXPECT_EQ(nameOf(fLogin->Edit1), "Company");
    EXPECT_EQ(nameOf(fLogin->Edit3), "Password");
    EXPECT_EQ(nameOf(fAccountsPayableReceivableAging->cxDateEdit2), "Receipts/Payments until");
    EXPECT_EQ(nameOf(fAccountsPayableReceivableAging->EditExchange), "ExchangeRate");
}

}  // namespace
