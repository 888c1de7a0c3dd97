#include "u_fMenuTalvor.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/dialogs.h"
#include "core/dispatch.h"
#include "data/u_dmCon.h"
#include "login/u_fLogin.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"
#include "ui/accessibleroles.h"
#include "ui/windowstyle.h"

TfMenuTalvor* fMenuTalvor = nullptr;

namespace {

const QString kSummaryReport = QStringLiteral("Jobwise summary report");
const QString kDetailedReport = QStringLiteral("Jobwise detailed report");
const QString kAgingReport = QStringLiteral("Accounts payable/receivable - aging");

void fill(QFrame* panel, QWidget* content, Qt::Alignment alignment = {}) {
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, alignment);
}

// The selection shows only while the tree has the focus.
void hideSelectionWhenInactive(QWidget& tree) {
    QPalette palette = tree.palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Text));
    tree.setPalette(palette);
}

void showInFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

TfMenuTalvor::TfMenuTalvor(QWidget* parent)
    : QWidget(parent),
      PanelLogin(new wt::Panel(this)),
      PanelMenu(new wt::Panel(this)),
      ButtonLogin(new QPushButton(QStringLiteral("Login"), PanelLogin)),
      TreeView1(new QTreeWidget(PanelMenu)),
      PanelVersion(new wt::Panel(this)),
      Label1(new QLabel(QStringLiteral("wTalvor v.2021.04.07 "), PanelVersion)) {
    wt::applyWindowDefaults(*this, QStringLiteral("fMenuTalvor"), {341, 340});
    buildPanels();
    buildTree();
    wt::on(ButtonLogin, &QPushButton::clicked, this, [this](bool) { ButtonLoginClick(); });
    wt::on(TreeView1, &QTreeWidget::currentItemChanged, this,
           [this](auto*, auto*) { TreeView1Change(); });
    wt::on(TreeView1, &QTreeWidget::itemClicked, this,
           [this](const QTreeWidgetItem* item, int) { TreeView1Click(item); });
    TreeView1->installEventFilter(this);
    TreeView1->viewport()->installEventFilter(this);
    wt::dispatch([this] { FormCreate(); });
}

void TfMenuTalvor::buildPanels() {
    PanelLogin->setFixedHeight(49);
    ButtonLogin->setGeometry(8, 8, 81, 35);
    PanelVersion->setFixedHeight(19);
    Label1->setFont(wt::tahoma(12, true));
    Label1->setForegroundRole(QPalette::Highlight);
    fill(PanelVersion, Label1, Qt::AlignRight);
    fill(PanelMenu, TreeView1);
    // Names a listener understands; the window titles are the forms' names.
    setAccessibleName(QStringLiteral("wTalvor main window"));
    PanelLogin->setAccessibleName(QStringLiteral("Login"));
    PanelVersion->setAccessibleName(QStringLiteral("Version"));
    PanelMenu->setAccessibleName(QStringLiteral("Menu"));
    TreeView1->setAccessibleName(QStringLiteral("Reports"));

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(PanelLogin);
    stack->addWidget(PanelVersion);
    stack->addWidget(PanelMenu, 1);
    stack->addStretch(0);  // keeps the strips at the top while the menu is hidden
}

void TfMenuTalvor::buildTree() {
    // The classic style draws the connecting lines and the +/- boxes.
    if (QStyle* lines = QStyleFactory::create(QStringLiteral("Windows"))) {
        lines->setParent(TreeView1);
        TreeView1->setStyle(lines);
    }
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setRootIsDecorated(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    hideSelectionWhenInactive(*TreeView1);

    auto* jobReports = new QTreeWidgetItem(TreeView1, {QStringLiteral("Job Reports")});
    new QTreeWidgetItem(jobReports, {kSummaryReport});
    new QTreeWidgetItem(jobReports, {kDetailedReport});
    auto* financialReports = new QTreeWidgetItem(TreeView1, {QStringLiteral("Financial Reports")});
    new QTreeWidgetItem(financialReports, {kAgingReport});
}

void TfMenuTalvor::FormCreate() { PanelMenu->hide(); }

void TfMenuTalvor::ButtonLoginClick() {
    wt::dialogs().showModal(*fLogin);
    if (!dmCon->glLoggedIn) return;
    PanelLogin->hide();
    PanelVersion->show();
    PanelMenu->show();
    // The Login button had the focus and is gone: the menu takes it, on its
    // first entry, so that the arrow keys walk the menu at once.
    TreeView1->setFocus(Qt::OtherFocusReason);
}

QString TfMenuTalvor::selectedEntry() const {
    const QTreeWidgetItem* selected = TreeView1->currentItem();
    return selected ? selected->text(0) : QString();
}

void TfMenuTalvor::TreeView1Change() {
    const QString text = selectedEntry();
    if (text == kSummaryReport || text == kDetailedReport)
        wt::dialogs().information(QStringLiteral("Work in progress"));
    else
        showSelectedWindow();
}

// A closed window leaves its entry selected, so choosing the entry again
// moves no selection: a click, a double click (whose first click does it) or
// Enter on it shows the window again, or brings it to the front.
void TfMenuTalvor::showSelectedWindow() {
    if (selectedEntry() == kAgingReport) showInFront(*fAccountsPayableReceivableAging);
}

void TfMenuTalvor::TreeView1Click(const QTreeWidgetItem* item) {
    if (item == selectedAtPress_ && item == TreeView1->currentItem()) showSelectedWindow();
}

void TfMenuTalvor::TreeView1KeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) showSelectedWindow();
}

// Qt tells readers that the tree took the focus after it told them its
// current entry, so a reader says "tree" and not where the arrows start:
// the entry is told once more, after the tree.
void TfMenuTalvor::tellCurrentEntry() {
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(TreeView1);
    QAccessibleInterface* entry = tree ? tree->focusChild() : nullptr;
    if (!entry) return;
    QAccessibleEvent focus(entry, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

bool TfMenuTalvor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == TreeView1)
        QTimer::singleShot(0, this, [this] { tellCurrentEntry(); });
    if (event->type() == QEvent::MouseButtonPress && watched == TreeView1->viewport())
        selectedAtPress_ = TreeView1->currentItem();
    else if (event->type() == QEvent::KeyPress && watched == TreeView1) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        wt::dispatch([&] { TreeView1KeyDown(key); });
    }
    return QWidget::eventFilter(watched, event);
}
