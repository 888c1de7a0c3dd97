#include "u_fAccountsPayableReceivableAging.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardPaths>
#include <optional>
#include <vector>

#include "agingqueries.h"
#include "bucketschart.h"
#include "buttonedit.h"
#include "core/dialogs.h"
#include "core/dispatch.h"
#include "core/errors.h"
#include "core/number.h"
#include "data/u_dmCon.h"
#include "dateedit.h"
#include "formparts.h"
#include "gridview/datagrid.h"
#include "pg/fetch.h"
#include "pg/transaction.h"
#include "printing.h"
#include "resultgrid.h"
#include "u_fCurrency.h"
#include "ui/longwork.h"
#include "ui/windowstyle.h"
#include "xlsx/export.h"

using namespace Qt::Literals::StringLiterals;

TfAccountsPayableReceivableAging* fAccountsPayableReceivableAging = nullptr;

namespace {

const QSize designedClient(1100, 650);
const int groupLeft = 8;
const int groupRightPadding = 11;
const int parameterLineHeight = 32;
// The grid's bars and a few rows.
const int minimumGridHeight = 150;
// The chart above the grid, when shown and there is room for it.
const int chartHeight = 180;
const QColor navy(0x00, 0x00, 0x80);

enum class LabelLook { Bold, Navy };

QLabel* makeLabel(const QString& text, LabelLook look, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    if (look == LabelLook::Bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    } else {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, navy);
        label->setPalette(palette);
    }
    return label;
}

[[noreturn]] void refuse(const QString& message) {
    wt::dialogs().information(message);
    throw wt::SilentStop();
}

QVariant dateOrNull(const aging::DateEdit& editor) {
    return editor.isEmpty() ? QVariant() : QVariant(editor.value());
}

// The Search's clean-up order: the hourglass shows at once, and at the end
// pending events run before the default cursor comes back.
class SearchCursor {
  public:
    SearchCursor() { wt::processPendingEvents(); }
    ~SearchCursor() { wt::processPendingEvents(); }
    SearchCursor(const SearchCursor&) = delete;
    SearchCursor& operator=(const SearchCursor&) = delete;

  private:
    wt::HourglassCursor hourglass_;
};

// Takes no input and keeps its picture while it lives.
class FrozenWidget {
  public:
    explicit FrozenWidget(QWidget& widget) : widget_(widget) {
        widget_.setUpdatesEnabled(false);
        widget_.setEnabled(false);
    }
    ~FrozenWidget() {
        widget_.setEnabled(true);
        widget_.setUpdatesEnabled(true);
    }
    FrozenWidget(const FrozenWidget&) = delete;
    FrozenWidget& operator=(const FrozenWidget&) = delete;

  private:
    QWidget& widget_;
};

// The status line and its Stop button show while long work runs, and hide
// again after it whatever happens. The work keeps the window painting and
// takes Escape or the Stop button to stop.
class ShownWork {
  public:
    ShownWork(QLabel& status, QPushButton& stop, QProgressBar* bar, wt::LongWork::Progress progress)
        : status_(status), stop_(stop), bar_(bar) {
        for (QWidget* shown : widgets()) shown->show();
        work_.emplace(std::move(progress), &stop_);
    }
    ~ShownWork() {
        work_.reset();
        status_.clear();
        for (QWidget* shown : widgets()) shown->hide();
    }
    ShownWork(const ShownWork&) = delete;
    ShownWork& operator=(const ShownWork&) = delete;

    wt::LongWork& work() { return *work_; }

  private:
    std::vector<QWidget*> widgets() const {
        std::vector<QWidget*> all{&status_, &stop_};
        if (bar_) all.push_back(bar_);
        return all;
    }

    QLabel& status_;
    QPushButton& stop_;
    QProgressBar* bar_;
    std::optional<wt::LongWork> work_;
};

// Shows a grid step that takes longer than a few frames on the status line,
// repainting the window itself every few frames. It runs no events: the step
// is inside the model's sort, and nothing else may reach the model until the
// sort is done (a re-entered model during the first collation of a million
// texts ended the client).
class GridStepShown : public grid::StepProgress {
  public:
    explicit GridStepShown(QLabel& status) : status_(status) {}
    void advanced(const QString& step, std::size_t done, std::size_t total) override {
        if (done >= total) {
            started_.invalidate();
            if (!status_.isVisible()) return;
            status_.clear();
            status_.hide();
            return;
        }
        if (!started_.isValid()) started_.start();
        if (started_.elapsed() < shownAfterMilliseconds) return;
        if (sincePainted_.isValid() && sincePainted_.elapsed() < paintEveryMilliseconds) return;
        status_.setText(u"%1: %2 %"_s.arg(step).arg(done * 100 / total));
        status_.show();
        status_.window()->repaint();
        sincePainted_.start();
    }

  private:
    static constexpr qint64 shownAfterMilliseconds = 50;
    static constexpr qint64 paintEveryMilliseconds = 50;
    QLabel& status_;
    QElapsedTimer started_;
    QElapsedTimer sincePainted_;
};

QString seconds(qint64 milliseconds) {
    return QString::number(double(milliseconds) / 1000, 'f', 1);
}

// The export on the status line and its bar: the rows written, then the
// packing of the workbook, which says nothing of how far it is (the bar
// turns busy) and runs beside the window's events. A stop leaves no file.
class ExportShown : public xlsx::Progress {
  public:
    ExportShown(QLabel& status, QPushButton& stop, QProgressBar& bar)
        : status_(status),
          bar_(bar),
          shown_(status, stop, &bar, [this](std::size_t, qint64) { showStatus(); }) {
        bar_.setRange(0, 1);  // not busy, as the last export's packing left it
        bar_.reset();
        // A stop during the packing waits for its end: the status says so.
        QObject::connect(&shown_.work(), &wt::LongWork::stopAsked, &status_, [this] {
            stopping_ = true;
            showStatus();
        });
    }
    void rowsWritten(int rows, int total) override {
        rows_ = rows;
        bar_.setMaximum(std::max(total, 1));
        bar_.setValue(rows);
        shown_.work().advancedTo(std::size_t(rows));
        stopIfAsked();
    }
    void packing(const std::function<void()>& packWorkbook) override {
        packing_ = true;
        showStatus();
        bar_.setRange(0, 0);
        shown_.work().runBeside(packWorkbook);
        stopIfAsked();
    }

  private:
    void showStatus() {
        QString text = u"Exporting: %L1 rows written"_s.arg(rows_);
        if (packing_) text += u", packing the workbook"_s;
        if (packing_ && stopping_) text += u", then stopping"_s;
        status_.setText(text);
    }
    void stopIfAsked() {
        if (shown_.work().stopRequested()) throw wt::Error(u"The export was stopped."_s);
    }

    QLabel& status_;
    QProgressBar& bar_;
    int rows_ = 0;
    bool packing_ = false;
    bool stopping_ = false;
    ShownWork shown_;  // last: it shows the status as it starts
};

// The first n characters, never half of a character outside the Basic
// Multilingual Plane (which the database would get as a replacement mark).
QString firstCharacters(const QString& text, qsizetype n) {
    qsizetype units = 0;
    for (qsizetype taken = 0; taken < n && units < text.size(); ++taken)
        units += text[units].isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return text.left(units);
}

}  // namespace

TfAccountsPayableReceivableAging::TfAccountsPayableReceivableAging(QWidget* parent)
    : QWidget(parent, Qt::Window),
      dsdata_list(u"dsdata_list"_s, dmCon->conVek, aging::dataListText(), aging::dataListColumns(),
                  {true, u"data_list"_s, u"row of report parameters"_s}),
      dsview_rest_mon_com_ps_rl(u"dsview_rest_mon_com_ps_rl"_s, dmCon->conVek, aging::reportText(),
                                aging::reportColumns()),
      dsouview_rest_mon_com_ps_rl(dsview_rest_mon_com_ps_rl),
      cxGrid1DBTableView1(dsouview_rest_mon_com_ps_rl),
      today_([] { return QDate::currentDate(); }) {
    setObjectName(u"fAccountsPayableReceivableAging"_s);
    wt::applyWindowDefaults(*this, u"fAccountsPayableReceivableAging"_s, designedClient);
    setAccessibleName(u"Receivables payables aging analysis"_s);
    LabelNumeForma = aging::makeTitleLabel(u"Receivables payables aging analysis"_s, this);
    createParameterGroup();
    createResultGrid();
    Button1 = new QPushButton(u"Export"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setAutoDefault(false);
    wt::on(Button1, &QPushButton::clicked, this, [this](bool) { Button1Click(); });
    createWorkStatus();
    createPrintButtons();
    createChart();
    gridStepShown_ = std::make_unique<GridStepShown>(*LabelWorkStatus);
    gridStepScope_ = std::make_unique<grid::StepProgressScope>(*gridStepShown_);
    setTabOrder(cxButtonEditCurrency, cxGrid1.get());
    setTabOrder(cxGrid1.get(), Button1);
    setTabOrder(cxButtonEditCurrency, ChartBuckets);
    setTabOrder(ChartBuckets, cxGrid1.get());
    setTabOrder(Button1, ButtonPrint);
    setTabOrder(ButtonPrint, ButtonPdf);
    setTabOrder(ButtonPdf, CheckBoxChart);
    setMinimumToReachableControls();
    placeControls();
}

// Out of line, where grid::DataGrid is complete.
TfAccountsPayableReceivableAging::~TfAccountsPayableReceivableAging() = default;

void TfAccountsPayableReceivableAging::createParameterGroup() {
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    Label1 = makeLabel(u"Issued until"_s, LabelLook::Bold, GroupBox1);
    cxDateEdit1 = new aging::DateEdit(GroupBox1);
    Label2 = makeLabel(u"Receipts/Payments until"_s, LabelLook::Bold, GroupBox1);
    cxDateEdit2 = new aging::DateEdit(GroupBox1);
    Label3 = makeLabel(u"ReportingCurrency"_s, LabelLook::Navy, GroupBox1);
    cxButtonEditCurrency = new aging::ButtonEdit(GroupBox1);
    Label4 = makeLabel(u"ExchangeRate"_s, LabelLook::Navy, GroupBox1);
    EditExchange = new QLineEdit(GroupBox1);
    Button2 = new QPushButton(u"Search"_s, GroupBox1);
    Button2->setAutoDefault(false);
    // Each editor reads as its label.
    Label1->setBuddy(cxDateEdit1);
    Label2->setBuddy(cxDateEdit2);
    Label3->setBuddy(cxButtonEditCurrency);
    Label4->setBuddy(EditExchange);
    GroupBox1->setAccessibleName(u"Report parameters"_s);
    setTabOrder(cxDateEdit1, cxDateEdit2);
    setTabOrder(cxDateEdit2, EditExchange);
    setTabOrder(EditExchange, Button2);
    setTabOrder(Button2, cxButtonEditCurrency);
    wt::on(Button2, &QPushButton::clicked, this, [this](bool) { Button2Click(); });
    wt::on(cxButtonEditCurrency, &aging::ButtonEdit::buttonClicked, this,
           [this] { cxButtonEditCurrencyPropertiesButtonClick(); });
}

// The designed places, kept as long as the window's font and width fit
// them; a narrower window wraps the row, each label with its field. Returns
// the bottom of the group.
int TfAccountsPayableReceivableAging::placeParameters(int clientWidth) {
    const int groupWidth = clientWidth - 2 * groupLeft;
    const aging::RowExtent extent = aging::placeInRow(
        {
            {Label1, {7, 12, 66, 13}, true, true},
            {cxDateEdit1, {79, 9, 89, 21}, true},
            {Label2, {176, 12, 140, 13}, true, true},
            {cxDateEdit2, {322, 9, 89, 21}, true},
            {Label3, {420, 12, 91, 13}, true, true},
            {cxButtonEditCurrency, {517, 9, 55, 21}, false},
            {Label4, {591, 12, 70, 13}, true, true},
            {EditExchange, {667, 9, 45, 21}, false},
            {Button2, {727, 7, 87, 25}, false},
        },
        groupWidth - groupRightPadding - 1, parameterLineHeight);
    const int height = 41 + (extent.lines - 1) * parameterLineHeight;
    GroupBox1->setGeometry(
        groupLeft, 33, std::max(std::min(825, groupWidth), extent.right + 1 + groupRightPadding),
        height);
    return GroupBox1->geometry().bottom();
}

// The grid takes what the parameters leave, down to the Export button.
void TfAccountsPayableReceivableAging::placeControls() {
    const int groupBottom = placeParameters(width());
    const int gridTop = placeChart(groupBottom + 1 + 6);
    cxGrid1->setGeometry(8, gridTop, width() - 16, std::max(0, height() - gridTop - 39));
    Button1->setGeometry(8, height() - 33, 89, 25);
    placePrintButtons();
    placeWorkStatus();
}

// Narrower, the parameters would wrap onto more than two lines; lower, the
// grid would show no rows.
void TfAccountsPayableReceivableAging::setMinimumToReachableControls() {
    const int narrowest = 480;
    const int groupBottom = placeParameters(narrowest);
    // A font wider than the design's may need more for its widest label and field.
    setMinimumSize(std::max(narrowest, GroupBox1->width() + 2 * groupLeft),
                   groupBottom + 1 + 6 + minimumGridHeight + 39);
}

void TfAccountsPayableReceivableAging::createResultGrid() {
    cxGrid1DBTableView1.setColumns(aging::resultColumns());
    cxGrid1DBTableView1.setFooterSums(aging::resultSums());
    cxGrid1DBTableView1.setGroupSums(aging::resultSums());
    cxGrid1DBTableView1.setKeyFields(aging::resultKeyFields());
    cxGrid1 = std::make_unique<grid::DataGrid>(cxGrid1DBTableView1, this);
    cxGrid1->setObjectName(u"cxGrid1"_s);
    cxGrid1->setAccessibleName(u"Aging result"_s);
    cxGrid1->setGridStyle(&dmCon->cxStyleRepository1.GridTableViewStyleSheetDevExpress);
    cxGrid1->widenToCaptions();
    cxGrid1->setWholeRowSelection(true);
    cxGrid1->setAppendAllowed(true);
}

void TfAccountsPayableReceivableAging::createWorkStatus() {
    LabelWorkStatus = new QLabel(this);
    LabelWorkStatus->setObjectName(u"LabelWorkStatus"_s);
    ButtonStop = new QPushButton(u"Stop"_s, this);
    ButtonStop->setObjectName(u"ButtonStop"_s);
    ButtonStop->setAutoDefault(false);
    ButtonStop->setFocusPolicy(Qt::NoFocus);
    ProgressBarExport = new QProgressBar(this);
    ProgressBarExport->setObjectName(u"ProgressBarExport"_s);
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{LabelWorkStatus, ButtonStop, ProgressBarExport})
        hidden->hide();
}

// After the buttons beside Export: Stop, the text, and at the right the bar,
// which gives way to the text in a narrow window.
void TfAccountsPayableReceivableAging::placeWorkStatus() {
    const int top = height() - 33;
    const int barWidth = 160;
    const int stopLeft = ButtonPdf->geometry().right() + 7;
    ButtonStop->setGeometry(stopLeft, top, 75, 25);
    const int textLeft = stopLeft + 83;
    const int barLeft = std::max(width() - 8 - barWidth, textLeft + barWidth / 2);
    LabelWorkStatus->setGeometry(textLeft, top, std::max(0, barLeft - 6 - textLeft), 25);
    ProgressBarExport->setGeometry(barLeft, top + 2, std::max(0, width() - 8 - barLeft), 21);
}

void TfAccountsPayableReceivableAging::createPrintButtons() {
    ButtonPrint = new QPushButton(u"Print"_s, this);
    ButtonPrint->setObjectName(u"ButtonPrint"_s);
    ButtonPrint->setToolTip(u"Print preview of the grid as shown (Ctrl+P)"_s);
    ButtonPdf = new QPushButton(u"Save as PDF"_s, this);
    ButtonPdf->setObjectName(u"ButtonPdf"_s);
    for (QPushButton* button : {ButtonPrint, ButtonPdf}) button->setAutoDefault(false);
    wt::on(ButtonPrint, &QPushButton::clicked, this, [this](bool) { ButtonPrintClick(); });
    wt::on(ButtonPdf, &QPushButton::clicked, this, [this](bool) { ButtonPdfClick(); });
    // As its button: not while a PDF is written.
    auto* print = new QShortcut(QKeySequence::Print, this);
    wt::on(print, &QShortcut::activated, this, [this] {
        if (ButtonPrint->isEnabled()) ButtonPrintClick();
    });
}

// Beside Export, as wide as their captions need.
void TfAccountsPayableReceivableAging::placePrintButtons() {
    const int top = height() - 33;
    int left = Button1->geometry().right() + 7;
    for (QPushButton* button : {ButtonPrint, ButtonPdf}) {
        const int width = std::max(89, button->sizeHint().width());
        button->setGeometry(left, top, width, 25);
        left += width + 6;
    }
}

// Hidden until its toggle is ticked; the toggle stays as the user left it
// for as long as the client runs.
void TfAccountsPayableReceivableAging::createChart() {
    aging::installBucketsChartAccessibility();
    ChartBuckets = new aging::BucketsChart(
        cxGrid1DBTableView1, dmCon->cxStyleRepository1.GridTableViewStyleSheetDevExpress, this);
    ChartBuckets->setObjectName(u"ChartBuckets"_s);
    ChartBuckets->hide();
    CheckBoxChart = new QCheckBox(u"Buckets chart"_s, this);
    CheckBoxChart->setObjectName(u"CheckBoxChart"_s);
    wt::on(CheckBoxChart, &QCheckBox::toggled, this, [this](bool) { CheckBoxChartClick(); });
}

// Above the grid, at the right of the title, the toggle; below the
// parameters the chart, as high as the grid leaves room for. Returns where
// the grid starts.
int TfAccountsPayableReceivableAging::placeChart(int top) {
    const QSize toggle = CheckBoxChart->sizeHint();
    CheckBoxChart->setGeometry(width() - 8 - toggle.width(), 10, toggle.width(), toggle.height());
    if (!CheckBoxChart->isChecked()) return top;
    const int room = height() - top - 39 - minimumGridHeight;
    const int shown = std::clamp(room, 0, chartHeight);
    ChartBuckets->setGeometry(8, top, width() - 16, shown);
    return top + shown + (shown > 0 ? 6 : 0);
}

void TfAccountsPayableReceivableAging::setClock(std::function<QDate()> today) {
    today_ = std::move(today);
}

void TfAccountsPayableReceivableAging::FormShow() {
    const QDate today = today_();
    cxDateEdit1->setValue(QDate(today.year(), today.month(), 1));
    cxDateEdit2->setValue(today);
    cxButtonEditCurrency->setText(u"Lei"_s);
    EditExchange->setText(u"1"_s);
}

void TfAccountsPayableReceivableAging::FormClose() {
    dsview_rest_mon_com_ps_rl.close();
    searchedParameters_.clear();
}

// The parameter row stays locked from before it is read until the report has
// read it: another client's Search waits for this report instead of putting
// its own parameters under it, and this save never meets a row that changed
// since it was read. Keys and clicks wait until the lock is let go, so that no
// handler they start runs inside the transaction; the window paints and shows
// the rows coming all along, and Escape or Stop cancels the query, which then
// fails like any other.
void TfAccountsPayableReceivableAging::Button2Click() {
    requireDates();
    requireReportingCurrency();
    const QString rate = EditExchange->text();
    requirePositiveRate(rate);
    requireRateTheReportHolds(rate);
    const SearchCursor cursor;
    wt::rewordStop(u"The Search was stopped."_s, [&] {
        const ShownWork shown(
            *LabelWorkStatus, *ButtonStop, nullptr, [this](std::size_t rows, qint64 milliseconds) {
                LabelWorkStatus->setText(
                    u"Searching: %L1 rows received, %2 s"_s.arg(rows).arg(seconds(milliseconds)));
            });
        pg::Transaction transaction(dmCon->conVek);
        storeParameters(rate);
        showNoReport();
        // A report that fails leaves the saved parameters saved, also when the
        // link broke and the save has to be made again on a new one.
        transaction.commitAfter([this] { dsview_rest_mon_com_ps_rl.open(); },
                                [this, &rate] { saveParametersAlone(rate); });
    });
    wt::processPendingEvents();
    searchedParameters_ = parametersText();
}

// A date editor holding text that is no date would otherwise store no date;
// the user finds the editor with its text selected, to mend it.
void TfAccountsPayableReceivableAging::requireDates() {
    for (aging::DateEdit* editor : {cxDateEdit1, cxDateEdit2}) {
        editor->settle();  // as leaving the field does: Search may come without that
        if (!editor->holdsNoDate()) continue;
        editor->setFocus(Qt::OtherFocusReason);
        editor->selectAll();
        refuse(u"Data '%1' nu este valida !"_s.arg(editor->text()));
    }
}

void TfAccountsPayableReceivableAging::requireReportingCurrency() const {
    if (cxButtonEditCurrency->text().isEmpty()) refuse(u"Completati moneda de referinta !"_s);
}

// The text is read afresh for each comparison; a text that is no number
// raises the conversion error.
void TfAccountsPayableReceivableAging::requirePositiveRate(const QString& rate) const {
    if (rate.isEmpty() || wt::readFloat(rate) < 0 || wt::readFloat(rate) == 0)
        refuse(u"Completati cursul de referinta pozitiv !"_s);
}

// The report shows the rate as numeric(18,2), and every amount in the
// reporting currency is divided by it and cast the same way: a rate of 10^16
// or more overflows that column in every report, and one below 0.01 is shown
// as a rate of 0.00 (1e-13 was stored, and the report then failed with
// "numeric field overflow.").
void TfAccountsPayableReceivableAging::requireRateTheReportHolds(const QString& rate) const {
    constexpr double lowest = 0.01;
    constexpr double overflowing = 1e16;
    const double value = wt::readFloat(rate);
    if (value < lowest || value >= overflowing)
        refuse(u"Completati un curs de referinta de cel putin %1 si sub %2 !"_s.arg(
            QLocale().toString(lowest, 'f', 2), QLocale().toString(overflowing, 'f', 0)));
}

// The row is read afresh under the lock: a row left in editing by a failed
// save may be an older version than the table holds now, and a new row left
// by a refused save stood for an empty table that may have a row since.
void TfAccountsPayableReceivableAging::storeParameters(const QString& rate) {
    dsdata_list.close();
    pg::execute(dmCon->conVek, aging::lockDataListText(), {});
    dsdata_list.open();
    startEditingParameterRow();
    dsdata_list.setValue(u"data_sf"_s, dateOrNull(*cxDateEdit1));
    dsdata_list.setValue(u"data_sf_f"_s, dateOrNull(*cxDateEdit2));
    dsdata_list.setValue(u"moneda_raportare"_s, firstCharacters(cxButtonEditCurrency->text(), 3));
    dsdata_list.setValue(u"curs_raportare"_s, wt::readFloat(rate));
    dsdata_list.post();
    dsdata_list.close();
}

void TfAccountsPayableReceivableAging::saveParametersAlone(const QString& rate) {
    pg::Transaction transaction(dmCon->conVek);
    storeParameters(rate);
    transaction.commit();
}

// An empty table gets a new row, whose save the required data_incep then
// refuses.
void TfAccountsPayableReceivableAging::startEditingParameterRow() {
    if (dsdata_list.isEmpty())
        dsdata_list.append();
    else
        dsdata_list.edit();
}

// The grid shows no rows, and no export names the parameters of rows gone.
void TfAccountsPayableReceivableAging::showNoReport() {
    dsview_rest_mon_com_ps_rl.close();
    searchedParameters_.clear();
    wt::processPendingEventsExceptInput();
}

// The parameters as the window shows them; the export names those of the
// last Search, which made the rows, whatever the fields hold since.
QString TfAccountsPayableReceivableAging::parametersText() const {
    const auto shown = [](const aging::DateEdit& editor) {
        return editor.isEmpty() ? u"(no date)"_s : editor.text();
    };
    return u"Issued until %1, Receipts/Payments until %2, %3 at %4"_s.arg(
        shown(*cxDateEdit1), shown(*cxDateEdit2), firstCharacters(cxButtonEditCurrency->text(), 3),
        EditExchange->text());
}

// The proposal is the same at every export, whatever was chosen before.
void TfAccountsPayableReceivableAging::Button1Click() {
    const std::optional<QString> path = wt::dialogs().saveFileName(
        {u"*.xlsx"_s, u"ReceivablesPayablesAgingAnalysis.xlsx"_s,
         QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)});
    if (!path) return;
    exportTo(*path);
    wt::dialogs().information(u"OK"_s);
}

void TfAccountsPayableReceivableAging::exportTo(const QString& path) {
    const wt::HourglassCursor hourglass;
    const FrozenWidget frozen(*cxGrid1);
    ExportShown progress(*LabelWorkStatus, *ButtonStop, *ProgressBarExport);
    xlsx::exportGrid(cxGrid1DBTableView1, path,
                     dmCon->cxStyleRepository1.GridTableViewStyleSheetDevExpress, font(),
                     {LabelNumeForma->text(), searchedParameters_, dmCon->glUser, dmCon->glCompany},
                     &progress);
}

aging::PrintSource TfAccountsPayableReceivableAging::printSource() const {
    return {cxGrid1DBTableView1,
            dmCon->cxStyleRepository1.GridTableViewStyleSheetDevExpress,
            font(),
            {LabelNumeForma->text(), reportParameters(), dmCon->glUser, dmCon->glCompany}};
}

void TfAccountsPayableReceivableAging::ButtonPrintClick() {
    aging::showPrintPreview(printSource(), *this);
}

// The proposal is the same every time, as the export's.
void TfAccountsPayableReceivableAging::ButtonPdfClick() {
    const std::optional<QString> path = wt::dialogs().saveFileName(
        {u"*.pdf"_s, u"ReceivablesPayablesAgingAnalysis.pdf"_s,
         QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)});
    if (!path) return;
    aging::PdfSaving::start(
        printSource(), *path,
        {LabelWorkStatus,
         ProgressBarExport,
         ButtonStop,
         {GroupBox1, cxGrid1.get(), Button1, ButtonPrint, ButtonPdf, CheckBoxChart}},
        *this);
}

void TfAccountsPayableReceivableAging::CheckBoxChartClick() {
    const bool shown = CheckBoxChart->isChecked();
    if (shown)
        ChartBuckets->attach();
    else
        ChartBuckets->detach();
    ChartBuckets->setVisible(shown);
    placeControls();
}

void TfAccountsPayableReceivableAging::cxButtonEditCurrencyPropertiesButtonClick() {
    if (wt::dialogs().showModal(*fCurrency) != QDialog::Accepted) return;
    cxButtonEditCurrency->setText(fCurrency->chosenCode());
}

void TfAccountsPayableReceivableAging::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) wt::dispatch([this] { FormShow(); });
}

void TfAccountsPayableReceivableAging::closeEvent(QCloseEvent* event) {
    wt::dispatch([this] { FormClose(); });
    event->accept();
}

void TfAccountsPayableReceivableAging::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}
