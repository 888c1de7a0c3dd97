#include "u_fAccountsPayableReceivableAging.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardPaths>
#include <QToolButton>
#include <optional>
#include <vector>

#include "agingqueries.h"
#include "bucketschart.h"
#include "buttonedit.h"
#include "core/announcement.h"
#include "core/dialogs.h"
#include "core/dispatch.h"
#include "core/errors.h"
#include "core/number.h"
#include "data/u_dmCon.h"
#include "dateedit.h"
#include "formparts.h"
#include "grid/format.h"
#include "gridview/datagrid.h"
#include "printing.h"
#include "resultgrid.h"
#include "u_fCurrency.h"
#include "ui/windowstyle.h"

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
        // Greyed as the other labels are while the window is busy.
        QPalette palette = label->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::WindowText, navy);
        label->setPalette(palette);
    }
    return label;
}

[[noreturn]] void refuse(const QString& message) {
    wt::dialogs().information(message);
    throw wt::SilentStop();
}

QDate dateOf(const aging::DateEdit& editor) { return editor.isEmpty() ? QDate() : editor.value(); }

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

// A slice of the export's rows: short enough that the window answers at once.
constexpr std::chrono::milliseconds kExportSlice{8};

// The first n characters, never half of a character outside the Basic
// Multilingual Plane (which the database would get as a replacement mark).
QString firstCharacters(const QString& text, qsizetype n) {
    qsizetype units = 0;
    for (qsizetype taken = 0; taken < n && units < text.size(); ++taken)
        units += text[units].isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return text.left(units);
}

// The proposal is the same every time, whatever was chosen before.
std::optional<QString> askFileName(const QString& extension) {
    return wt::dialogs().saveFileName(
        {u"*."_s + extension, u"ReceivablesPayablesAgingAnalysis."_s + extension,
         QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)});
}

}  // namespace

TfAccountsPayableReceivableAging::TfAccountsPayableReceivableAging(QWidget* parent)
    : QWidget(parent, Qt::Window),
      reportSession(dmCon->conVek),
      dsview_rest_mon_com_ps_rl(reportSession.dsview_rest_mon_com_ps_rl),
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
    busy_ = std::make_unique<wt::BusyWindow>(wt::BusyWindow::Parts{
        this,
        {GroupBox1, cxGrid1.get(), Button1, ButtonPrint, ButtonPdf, CheckBoxChart},
        LabelWorkStatus,
        ButtonStop,
        ProgressBarExport});
    wt::on(&reportSession, &aging::ReportSession::searchEnded, this,
           [this](std::exception_ptr failure) { searchEnded(failure); });
    dsouview_rest_mon_com_ps_rl.setRefresh([this] { refreshReport(); });
    gridStepShown_ = std::make_unique<GridStepShown>(*LabelWorkStatus);
    gridStepScope_ = std::make_unique<grid::StepProgressScope>(*gridStepShown_);
    setTabOrder(cxButtonEditCurrency, cxButtonEditCurrency->button());
    setTabOrder(cxButtonEditCurrency->button(), cxGrid1.get());
    setTabOrder(cxGrid1.get(), Button1);
    setTabOrder(cxButtonEditCurrency->button(), ChartBuckets);
    setTabOrder(ChartBuckets, cxGrid1.get());
    setTabOrder(Button1, ButtonPrint);
    setTabOrder(ButtonPrint, ButtonPdf);
    setTabOrder(ButtonPdf, CheckBoxChart);
    setMinimumToReachableControls();
    placeControls();
}

// A workbook being packed is left to finish alone: it holds only itself and
// deletes its temporary file when done.
TfAccountsPayableReceivableAging::~TfAccountsPayableReceivableAging() {
    if (exportPacking_) exportPacking_->letGo();
}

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
    // The picker's ways in are told, not only drawn: Ctrl+Enter in the
    // field, and its button, the next Tab stop.
    cxButtonEditCurrency->setAccessibleDescription(u"Ctrl+Enter chooses from the currencies"_s);
    cxButtonEditCurrency->button()->setAccessibleName(u"Choose the reporting currency"_s);
    cxButtonEditCurrency->button()->setFocusPolicy(Qt::TabFocus);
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
    ProgressBarExport = new QProgressBar(this);
    ProgressBarExport->setObjectName(u"ProgressBarExport"_s);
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

// Work still running is stopped: the window hides at once, the work ends
// within a second and tells nothing.
void TfAccountsPayableReceivableAging::FormClose() {
    closedWhileBusy_ = isBusy();
    if (export_) stopExport();
    if (pdf_) stopPdf();
    reportSession.close();
}

void TfAccountsPayableReceivableAging::Button2Click() {
    requireDates();
    requireReportingCurrency();
    const QString rate = EditExchange->text();
    requirePositiveRate(rate);
    requireRateTheReportHolds(rate);
    const aging::ReportParameters parameters = typedParameters(rate);
    startSearch(u"Search"_s, [this, parameters] { reportSession.search(parameters); });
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

// NULL for an emptied date editor; the rate read again.
aging::ReportParameters TfAccountsPayableReceivableAging::typedParameters(
    const QString& rate) const {
    return {dateOf(*cxDateEdit1), dateOf(*cxDateEdit2),
            firstCharacters(cxButtonEditCurrency->text(), 3), wt::readFloat(rate)};
}

// The window is busy until the Search's end: its inputs take nothing, so
// nothing typed meanwhile reaches this Search or the next, and one click
// runs one Search.
void TfAccountsPayableReceivableAging::startSearch(const QString& work,
                                                   const std::function<void()>& search) {
    search();
    closedWhileBusy_ = false;
    searchWork_ = work;
    beginWork(
        work, [this](qint64 milliseconds) { return searchStatus(milliseconds); },
        [this] { reportSession.stop(); });
}

// Told once the inputs are disabled and Stop has the focus: a reader drops
// what it was told before such a flood of changes.
void TfAccountsPayableReceivableAging::beginWork(const QString& work,
                                                 wt::BusyWindow::StatusOf status,
                                                 std::function<void()> stop) {
    busy_->begin(std::move(status), std::move(stop));
    wt::announce(*this, u"%1 started"_s.arg(work));
}

// Said once the focus is back where it was, so that it is heard last.
void TfAccountsPayableReceivableAging::searchEnded(std::exception_ptr failure) {
    busy_->end();
    if (closedWhileBusy_) return;
    wt::endOfWork(failure, u"The Search was stopped."_s);
    wt::announce(*this, u"%1 finished: %2"_s.arg(searchWork_, rowsFound()));
}

// The report's rows, and those the filter leaves when one is set.
QString TfAccountsPayableReceivableAging::rowsFound() const {
    const QString rows = u"%L1 rows"_s.arg(dsouview_rest_mon_com_ps_rl.rowCount());
    if (!cxGrid1DBTableView1.isFiltered()) return rows;
    return u"%1, %L2 under the filter"_s.arg(rows).arg(cxGrid1DBTableView1.recordCount());
}

wt::BusyWindow::Status TfAccountsPayableReceivableAging::searchStatus(qint64 milliseconds) const {
    const QString time = seconds(milliseconds);
    switch (reportSession.step()) {
        case aging::SearchStep::SavingParameters:
            return {u"Searching: saving the parameters, %1 s"_s.arg(time)};
        case aging::SearchStep::WaitingForParameterRow:
            return {
                u"Waiting for another session that holds the report parameters, %1 s"_s.arg(time)};
        case aging::SearchStep::ReadingReport:
            break;
    }
    return {u"Searching: %L1 rows received, %2 s"_s.arg(reportSession.rowsReceived()).arg(time)};
}

// The navigator's Refresh: a Search with the parameters of the rows shown,
// whatever the fields hold since and whatever another user saved.
void TfAccountsPayableReceivableAging::refreshReport() {
    if (!reportSession.shownParameters()) return;
    startSearch(u"Refresh"_s, [this] { reportSession.refresh(); });
}

// The parameters as the database held them when the report shown read them;
// none once no report is shown.
QString TfAccountsPayableReceivableAging::parametersText() const {
    const std::optional<aging::ReportParameters>& shown = reportSession.shownParameters();
    if (!shown) return {};
    const auto shownDate = [this](const QDate& date) {
        return date.isValid() ? QLocale().toString(date, grid::displayDateFormat(QLocale()))
                              : u"(no date)"_s;
    };
    return u"Issued until %1, Receipts/Payments until %2, %3 at %4"_s.arg(
        shownDate(shown->issuedUntil), shownDate(shown->paidUntil), shown->currency,
        QLocale().toString(shown->rate, 'g', QLocale::FloatingPointShortest));
}

void TfAccountsPayableReceivableAging::Button1Click() {
    if (const std::optional<QString> path = askFileName(u"xlsx"_s)) startExport(*path);
}

// The rows are written in slices from the event loop while the window is
// busy; the workbook is then packed by a job, and put in place at its end.
void TfAccountsPayableReceivableAging::startExport(const QString& path) {
    export_ = std::make_unique<xlsx::GridExport>(
        cxGrid1DBTableView1, path, dmCon->cxStyleRepository1.GridTableViewStyleSheetDevExpress,
        font(),
        grid::ReportInfo{LabelNumeForma->text(), parametersText(), dmCon->glUser,
                         dmCon->glCompany});
    exportPacking_.reset();
    closedWhileBusy_ = false;
    beginWork(
        u"Export"_s, [this](qint64) { return exportStatus(); }, [this] { stopExport(); });
    exportRows_ =
        std::make_unique<wt::Steps>([this] { return export_->writeRows(kExportSlice); },
                                    [this](std::exception_ptr failure) { rowsWritten(failure); });
}

void TfAccountsPayableReceivableAging::rowsWritten(std::exception_ptr failure) {
    if (failure) {
        finishExport();
        std::rethrow_exception(failure);
    }
    exportPacking_ =
        std::make_unique<wt::Job>([pack = export_->packing()](wt::JobControl&) { pack(); },
                                  [this](std::exception_ptr failure) { packed(failure); });
    busy_->showStatus();
}

// The window is free before "OK" or the error shows.
void TfAccountsPayableReceivableAging::packed(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
        export_->commit();
    } catch (...) {
        finishExport();
        throw;
    }
    const QString finished =
        u"Export finished: %L1 rows written to %2"_s.arg(cxGrid1DBTableView1.recordCount())
            .arg(export_->displayPath());
    finishExport();
    wt::dialogs().information(u"OK"_s);
    // After the box: told while it is up, a reader drops the news in the
    // flood of its closing.
    wt::announce(*this, finished);
}

// At once, also while the workbook is packed: the packing goes on alone and
// deletes its temporary file; no file is left, and an older one is kept.
void TfAccountsPayableReceivableAging::stopExport() {
    exportRows_.reset();
    if (exportPacking_) exportPacking_->letGo();
    finishExport();
    if (!closedWhileBusy_ && isVisible()) wt::dialogs().information(u"The export was stopped."_s);
}

void TfAccountsPayableReceivableAging::finishExport() {
    export_.reset();
    busy_->end();
}

wt::BusyWindow::Status TfAccountsPayableReceivableAging::exportStatus() const {
    if (!export_) return {};
    const QString rows = u"Exporting: %L1 rows written"_s.arg(export_->rowsWritten());
    if (exportPacking_) return {rows + u", packing the workbook"_s, 0, -1};
    return {rows, export_->rowsWritten(), export_->rowCount()};
}

aging::PrintSource TfAccountsPayableReceivableAging::printSource() const {
    return {cxGrid1DBTableView1,
            dmCon->cxStyleRepository1.GridTableViewStyleSheetDevExpress,
            font(),
            {LabelNumeForma->text(), parametersText(), dmCon->glUser, dmCon->glCompany}};
}

void TfAccountsPayableReceivableAging::ButtonPrintClick() {
    aging::showPrintPreview(printSource(), *this);
}

void TfAccountsPayableReceivableAging::ButtonPdfClick() {
    if (const std::optional<QString> path = askFileName(u"pdf"_s)) startPdf(*path);
}

// The pages are painted in slices from the event loop while the window is
// busy, so that the grid stays as it is printed.
void TfAccountsPayableReceivableAging::startPdf(const QString& path) {
    pdf_ = std::make_unique<aging::PdfSaving>(printSource(), path);
    closedWhileBusy_ = false;
    beginWork(
        u"Saving as PDF"_s, [this](qint64) { return pdfStatus(); }, [this] { stopPdf(); });
    pdfPages_ =
        std::make_unique<wt::Steps>([this] { return pdf_->step(); },
                                    [this](std::exception_ptr failure) { pdfWritten(failure); });
}

void TfAccountsPayableReceivableAging::pdfWritten(std::exception_ptr failure) {
    const QString finished =
        u"Saving as PDF finished: %L1 rows written"_s.arg(cxGrid1DBTableView1.recordCount());
    pdf_.reset();
    busy_->end();
    if (failure) std::rethrow_exception(failure);
    wt::dialogs().information(u"OK"_s);
    wt::announce(*this, finished);
}

// No file is left, and an older one of that name stays as it was.
void TfAccountsPayableReceivableAging::stopPdf() {
    pdfPages_.reset();
    pdf_.reset();
    busy_->end();
    if (!closedWhileBusy_ && isVisible())
        wt::dialogs().information(u"Saving as PDF was stopped."_s);
}

wt::BusyWindow::Status TfAccountsPayableReceivableAging::pdfStatus() const {
    if (!pdf_) return {};
    return {u"Printing: %L1 of %L2 rows"_s.arg(pdf_->rowsPainted()).arg(pdf_->rowCount()),
            pdf_->rowsPainted(), pdf_->rowCount()};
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
    fCurrency->showCode(cxButtonEditCurrency->text());
    if (wt::dialogs().showModal(*fCurrency) != QDialog::Accepted) return;
    if (const std::optional<QString> code = fCurrency->chosenCode())
        cxButtonEditCurrency->setText(*code);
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
