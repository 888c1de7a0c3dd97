// The report's benchmark steps, one command per kind of figure; each prints
// one JSON object on stdout for scripts/bench to tabulate:
//   wt_bench query                    the report query's text
//   wt_bench layout                   the grid's columns, grouping and sums
//   wt_bench load DB                  one load with the memory it adds
//   wt_bench columns DB               what each of the result's columns holds
//   wt_bench grid-load DB on|off      one load into the shown grid widget,
//                                     with Qt's accessibility active or not
//   wt_bench grid DB RUNS             filter keystrokes, grouping, sorting
//   wt_bench unique DB RUNS           the same under DocNumber, whose texts never repeat
//   wt_bench fit DB RUNS              best fit of a text, a number and a unique-text column
//   wt_bench export DB FILE RUNS      the export of the grouped grid
//   wt_bench export-e2e DB FILE       query to file in one go
//   wt_bench pdf DB FILE RUNS         the PDF of the grouped grid, in the window's slices
//   wt_bench chart DB RUNS            filter keystrokes with the buckets chart shown
//   wt_bench copy DB RUNS             Ctrl+C on each currency's group
// The first of RUNS+1 repetitions is the warm-up; it is reported as such.
#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <tuple>

#include "bench/procstatus.h"
#include "bench/reportsession.h"
#include "core/errors.h"
#include "grid/clipboard.h"
#include "gridview/datagrid.h"
#include "printout/gridprintout.h"
#include "printout/pdffile.h"
#include "reports/aging/agingqueries.h"
#include "reports/aging/bucketschart.h"
#include "reports/aging/resultgrid.h"
#include "ui/gridstyle.h"
#include "ui/windowstyle.h"
#include "xlsx/export.h"

namespace {

using Clock = std::chrono::steady_clock;

const QString partnerCaption = QStringLiteral("Partner");
const QString currencyCaption = QStringLiteral("Curr.");
const QString docValueCaption = QStringLiteral("DocValue");
const QString docNumberCaption = QStringLiteral("DocNumber");

// Typing a pattern and deleting it again, one keystroke at a time. Under
// "Partner" a few thousand names repeat; under "DocNumber" ("D" and the
// document's number) every text is another. Prefixes ask for equal texts
// until the "%"; patterns that begin with "%" look inside every text, "_"
// stands for one character; numbers and dates are typed under theirs.
struct Typing {
    QString caption;
    QStringList typed;
};
const std::vector<Typing> partnerTyping = {
    {partnerCaption,
     {QStringLiteral("a"), QStringLiteral("ag"), QStringLiteral("agr"), QStringLiteral("agr%")}},
    {partnerCaption,
     {QStringLiteral("%"), QStringLiteral("%s"), QStringLiteral("%sr"), QStringLiteral("%sr%"),
      QStringLiteral("%s_l%")}},
    {docValueCaption,
     {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("12."), QStringLiteral("12.5")}},
    {QStringLiteral("DocDate"),
     {QStringLiteral("1/"), QStringLiteral("1/1/"), QStringLiteral("1/1/2024")}},
};
const std::vector<Typing> docNumberTyping = {
    {docNumberCaption,
     {QStringLiteral("d"), QStringLiteral("d4"), QStringLiteral("d42"), QStringLiteral("d42%")}},
    {docNumberCaption,
     {QStringLiteral("%"), QStringLiteral("%4"), QStringLiteral("%42"), QStringLiteral("%42%")}},
    {docNumberCaption,
     {QStringLiteral("_"), QStringLiteral("d_"), QStringLiteral("d_2"), QStringLiteral("d_2%"),
      QStringLiteral("%4%2%")}},
};

double secondsOf(const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void print(const QJsonObject& object) {
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
}

struct Step {
    QString name;
    std::function<void()> run;
};

// The processor time of this thread: on a loaded machine it tells the
// grid's own work from the wait for a core.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Steps timed one by one, repeated; reset (untimed) brings the grid back to
// where the first step starts. records: rows passing after each step.
// runs: the wall clock of each step; cpuRuns: its processor time.
QJsonObject timeSteps(const std::vector<Step>& steps, const std::function<void()>& reset, int runs,
                      const grid::GridModel& model) {
    QJsonArray names, records, timings, cpuTimings;
    for (const Step& step : steps) names.append(step.name);
    for (int run = 0; run <= runs; ++run) {
        QJsonArray seconds, cpuSeconds;
        for (const Step& step : steps) {
            const double cpuStart = threadSeconds();
            seconds.append(secondsOf(step.run));
            cpuSeconds.append(threadSeconds() - cpuStart);
            if (run == 0) records.append(model.recordCount());
        }
        timings.append(seconds);
        cpuTimings.append(cpuSeconds);
        reset();
    }
    return {{QStringLiteral("steps"), names},
            {QStringLiteral("records"), records},
            {QStringLiteral("runs"), timings},
            {QStringLiteral("cpuRuns"), cpuTimings}};
}

// afterEach: what else a keystroke waits for, such as a chart's repaint.
QJsonObject filterFigures(
    bench::ReportSession& session, int runs, const std::vector<Typing>& typing,
    const std::function<void()>& afterEach = [] {}) {
    grid::GridModel& model = session.model();
    std::vector<Step> steps;
    for (const Typing& each : typing) {
        const int column = session.column(each.caption);
        const QString under =
            each.caption == typing.front().caption ? QString() : each.caption + u' ';
        const auto keystroke = [&model, column, &afterEach](const QString& name,
                                                            const QString& text) {
            return Step{name, [&model, column, text, &afterEach] {
                            model.setFilterValue(column, text);
                            afterEach();
                        }};
        };
        for (const QString& text : each.typed)
            steps.push_back(keystroke(under + u'"' + text + u'"', text));
        for (qsizetype i = each.typed.size() - 2; i >= -1; --i) {
            const QString text = i >= 0 ? each.typed[i] : QString();
            steps.push_back(keystroke(under + QStringLiteral("back to \"%1\"").arg(text), text));
        }
    }
    // Each sequence ends with the filter emptied: each run starts from none.
    const auto noReset = [] {};
    return timeSteps(steps, noReset, runs, model);
}

// Grouping by the captions in turn, nested, then "Full Expand".
QJsonObject groupFigures(bench::ReportSession& session, int runs, const QStringList& captions) {
    grid::GridModel& model = session.model();
    std::vector<Step> steps;
    for (qsizetype level = 0; level < captions.size(); ++level) {
        const int column = session.column(captions[level]);
        const QString name =
            (level == 0 ? QStringLiteral("group by ") : QStringLiteral("then by ")) +
            captions[level];
        steps.push_back({name, [&model, column, level] { model.groupBy(column, int(level)); }});
    }
    steps.push_back({QStringLiteral("Full Expand"), [&model] { model.expandAll(); }});
    return timeSteps(
        steps, [&] { model.setGrouping({}); }, runs, model);
}

QJsonObject sortFigures(bench::ReportSession& session, int runs, const QString& caption) {
    grid::GridModel& model = session.model();
    const int column = session.column(caption);
    const std::vector<Step> steps = {
        {QStringLiteral("sort by ") + caption, [&] { model.clickSort(column, false); }},
    };
    return timeSteps(
        steps, [&] { model.setSort({}); }, runs, model);
}

const QStringList fittedCaptions = {docNumberCaption, partnerCaption, docValueCaption};

// Best fit measures few of a million texts; measuring every one the column
// shows must find the same widest. A difference fails the benchmark.
QJsonObject fitChecks(const grid::DataGrid& grid, bench::ReportSession& session) {
    const grid::GridModel& model = session.model();
    const QFont font = grid.look(grid::StyleElement::ContentEven).font;
    const QFontMetricsF metrics(font);
    QJsonObject checks;
    for (const QString& caption : fittedCaptions) {
        const int column = session.column(caption);
        double everyText = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.row(row).kind == grid::RowKind::Data)
                everyText =
                    std::max(everyText, metrics.horizontalAdvance(model.cellText(row, column)));
        const double fitted = model.widestTextWidth(column, font);
        if (fitted != everyText)
            throw wt::Error(QStringLiteral("best fit of %1 found %2 px, measuring every text %3 px")
                                .arg(caption)
                                .arg(fitted)
                                .arg(everyText));
        checks[caption] = QJsonArray{fitted, everyText};
    }
    return checks;
}

// Best fit as a double click on a header's edge asks it, in the aging
// window's grid style and font; the first column fitted is the first after
// a load.
QJsonObject fitFigures(bench::ReportSession& session, int runs) {
    const TcxStyleRepository style;
    grid::DataGrid grid(session.model());
    grid.setFont(wt::tahoma());
    grid.setGridStyle(&style.GridTableViewStyleSheetDevExpress);
    std::vector<Step> steps;
    for (const QString& caption : fittedCaptions) {
        const int column = session.column(caption);
        steps.push_back({QStringLiteral("best fit of ") + caption,
                         [&grid, column] { grid.fitColumn(column); }});
    }
    const auto noReset = [] {};
    QJsonObject figures = timeSteps(steps, noReset, runs, session.model());
    figures[QStringLiteral("widest text, best fit and measuring every text")] =
        fitChecks(grid, session);
    return figures;
}

void loadCommand(const QString& database) {
    bench::ReportSession session(database);
    session.connect();
    const bench::MemoryStatus before = bench::memoryStatus();
    const double seconds = secondsOf([&] {
        session.load();
        session.readFirstScreen();
    });
    const bench::MemoryStatus after = bench::memoryStatus();
    print({{QStringLiteral("rows"), session.query().rowCount()},
           {QStringLiteral("seconds"), seconds},
           {QStringLiteral("rssBeforeKb"), before.residentKb},
           {QStringLiteral("peakKb"), after.peakKb},
           {QStringLiteral("rssAfterKb"), after.residentKb},
           {QStringLiteral("tableBytes"), qint64(session.query().table().memoryBytes())}});
}

// Where the load's memory goes: each column's storage and its values.
void columnsCommand(const QString& database) {
    bench::ReportSession session(database);
    session.connect();
    session.load();
    const pg::Table& table = session.query().table();
    QJsonArray columns;
    for (int i = 0; i < table.columnCount(); ++i) {
        const pg::Column& column = table.column(i);
        columns.append(QJsonObject{{QStringLiteral("name"), column.name()},
                                   {QStringLiteral("kind"), pg::kindName(column.kind())},
                                   {QStringLiteral("bytes"), qint64(column.memoryBytes())}});
    }
    print({{QStringLiteral("rows"), table.rowCount()},
           {QStringLiteral("tableBytes"), qint64(table.memoryBytes())},
           {QStringLiteral("columns"), columns}});
}

// A reader listening, as the AT-SPI bridge does: every event's object is
// resolved and asked for its name.
std::int64_t eventsRead = 0;

void readEvent(QAccessibleEvent* event) {
    if (QAccessibleInterface* target = event->accessibleInterface()) {
        target->text(QAccessible::Name);
        ++eventsRead;
    }
}

// Qt's bridge to AT-SPI comes up once the accessibility bus answers; the
// platform must have one (xcb in a D-Bus session whose accessibility bus
// runs, QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).
void awaitAccessibility() {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (!QAccessible::isActive() && Clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!QAccessible::isActive())
        throw wt::Error(QStringLiteral("no accessibility bridge came up"));
}

// The Search's report step into the aging window's grid, shown at its
// designed size, painted once after the load, with a reader listening
// through Qt's accessibility or without one.
void gridLoadCommand(const QString& database, bool accessible) {
    bench::ReportSession session(database);
    session.connect();
    if (accessible) {
        awaitAccessibility();
        QAccessible::installUpdateHandler(readEvent);
    }
    const TcxStyleRepository style;
    grid::DataGrid grid(session.model());
    grid.setGridStyle(&style.GridTableViewStyleSheetDevExpress);
    grid.resize(1084, 531);
    grid.show();
    grid.setFocus();
    QApplication::processEvents();
    const double seconds = secondsOf([&] {
        session.load();
        grid.repaint();
        QApplication::processEvents();
    });
    print({{QStringLiteral("rows"), session.query().rowCount()},
           {QStringLiteral("accessible"), QAccessible::isActive()},
           {QStringLiteral("eventsRead"), qint64(eventsRead)},
           {QStringLiteral("seconds"), seconds}});
}

// Typing under a column, grouping by columns with Full Expand, sorting by a
// column: the grid's steps over one column of a few thousand repeated texts,
// or over one whose texts never repeat.
struct GridSteps {
    std::vector<Typing> typing;
    QStringList grouped;
    QString sorted;
};

const GridSteps repeatedTexts{partnerTyping, {partnerCaption, currencyCaption}, docValueCaption};
const GridSteps uniqueTexts{docNumberTyping, {docNumberCaption}, docNumberCaption};

// In a process of its own each, so that the first keystroke is the first
// step after the load, as the first grouping is the first on its column.
void gridCommand(const QString& database, int runs, const GridSteps& steps) {
    bench::ReportSession session(database);
    session.connect();
    session.load();
    print({{QStringLiteral("rows"), session.query().rowCount()},
           {QStringLiteral("filter"), filterFigures(session, runs, steps.typing)},
           {QStringLiteral("group"), groupFigures(session, runs, steps.grouped)},
           {QStringLiteral("sort"), sortFigures(session, runs, steps.sorted)}});
}

void fitCommand(const QString& database, int runs) {
    bench::ReportSession session(database);
    session.connect();
    session.load();
    print({{QStringLiteral("rows"), session.query().rowCount()},
           {QStringLiteral("fit"), fitFigures(session, runs)}});
}

// The aging window's export: the grid style of dmCon, the window's font.
class Exporter {
  public:
    explicit Exporter(bench::ReportSession& session) : session_(session) {}
    void groupByPartner() { session_.model().groupBy(session_.column(partnerCaption), 0); }
    void exportTo(const QString& file) {
        xlsx::exportGrid(session_.model(), file, style_.GridTableViewStyleSheetDevExpress,
                         wt::tahoma());
    }

  private:
    bench::ReportSession& session_;
    TcxStyleRepository style_;
};

void exportCommand(const QString& database, const QString& file, int runs) {
    bench::ReportSession session(database);
    session.connect();
    session.load();
    Exporter exporter(session);
    exporter.groupByPartner();
    QJsonArray seconds;
    for (int run = 0; run <= runs; ++run)
        seconds.append(secondsOf([&] { exporter.exportTo(file); }));
    print({{QStringLiteral("rows"), session.query().rowCount()},
           {QStringLiteral("listedRows"), session.model().rowCount()},
           {QStringLiteral("fileBytes"), QFileInfo(file).size()},
           {QStringLiteral("runs"), seconds}});
}

void exportEndToEndCommand(const QString& database, const QString& file) {
    bench::ReportSession session(database);
    session.connect();
    Exporter exporter(session);
    const double seconds = secondsOf([&] {
        session.load();
        exporter.groupByPartner();
        exporter.exportTo(file);
    });
    print({{QStringLiteral("rows"), session.query().rowCount()},
           {QStringLiteral("seconds"), seconds}});
}

// The aging window's Save as PDF of the report grouped by partner, every
// group expanded (every row printed, as the export writes them), in the
// window's slices of 40 ms.
void pdfCommand(const QString& database, const QString& file, int runs) {
    bench::ReportSession session(database);
    session.connect();
    session.load();
    grid::GridModel& model = session.model();
    model.groupBy(session.column(partnerCaption), 0);
    model.expandAll();
    const TcxStyleRepository style;
    const grid::ReportInfo report{QStringLiteral("Receivables payables aging analysis"),
                                  QStringLiteral("Issued until 12/1/2026, Receipts/Payments "
                                                 "until 12/13/2026, EUR at 4.97"),
                                  QStringLiteral("ana"), QStringLiteral("Bench Company")};
    // Processor time too: on a shared machine it moves less than the clock.
    QJsonArray seconds, cpuSeconds;
    int pages = 0;
    for (int run = 0; run <= runs; ++run) {
        const std::clock_t cpuStart = std::clock();
        seconds.append(secondsOf([&] {
            printout::GridPrintout printout(model, style.GridTableViewStyleSheetDevExpress,
                                            wt::tahoma(), report, QDateTime::currentDateTime());
            printout::PdfFile pdf(file, printout);
            while (!pdf.step(std::chrono::milliseconds(40))) {
            }
            pages = printout.pageCount();
        }));
        cpuSeconds.append(double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    }
    print({{QStringLiteral("rows"), session.query().rowCount()},
           {QStringLiteral("listedRows"), model.rowCount()},
           {QStringLiteral("pages"), pages},
           {QStringLiteral("fileBytes"), QFileInfo(printout::pdfPath(file)).size()},
           {QStringLiteral("runs"), seconds},
           {QStringLiteral("cpuRuns"), cpuSeconds}});
}

// Typing under "Partner" with the aging window's buckets chart shown at its
// size: each keystroke lists the rows with the chart's eighteen sums and
// repaints the chart.
void chartCommand(const QString& database, int runs) {
    bench::ReportSession session(database);
    session.connect();
    session.load();
    const TcxStyleRepository style;
    aging::BucketsChart chart(session.model(), style.GridTableViewStyleSheetDevExpress);
    chart.setFont(wt::tahoma());
    chart.resize(1084, 180);
    chart.attach();
    chart.show();
    QApplication::processEvents();
    print({{QStringLiteral("rows"), session.query().rowCount()},
           {QStringLiteral("filter"),
            filterFigures(session, runs, partnerTyping, [&chart] { chart.repaint(); })}});
}

// Grouped by currency, each group row copied in turn: together every row of
// the report, the largest group alone more than half of them.
void copyCommand(const QString& database, int runs) {
    bench::ReportSession session(database);
    session.connect();
    session.load();
    grid::GridModel& model = session.model();
    model.groupBy(session.column(currencyCaption), 0);
    model.collapseAll();
    const TcxStyleRepository style;
    QJsonArray seconds, largestSeconds;
    qsizetype characters = 0;
    int largest = 0, largestRows = 0;
    for (int listed = 0; listed < model.rowCount(); ++listed) {
        const int rows = int(model.recordsOf(listed).size());
        if (model.row(listed).kind == grid::RowKind::Group && rows > largestRows)
            std::tie(largest, largestRows) = std::pair(listed, rows);
    }
    const auto copy = [&](int listed) {
        const grid::CopiedText copied =
            grid::copyRows(model, listed, &style.GridTableViewStyleSheetDevExpress, wt::tahoma());
        characters = copied.text.size() + copied.html.size();
    };
    // Processor time too: on a shared machine it moves less than the clock.
    QJsonArray cpuSeconds;
    for (int run = 0; run <= runs; ++run) {
        const std::clock_t cpuStart = std::clock();
        seconds.append(secondsOf([&] {
            for (int listed = 0; listed < model.rowCount(); ++listed)
                if (model.row(listed).kind == grid::RowKind::Group) copy(listed);
        }));
        cpuSeconds.append(double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        largestSeconds.append(secondsOf([&] { copy(largest); }));
    }
    print({{QStringLiteral("rows"), model.recordCount()},
           {QStringLiteral("largestGroupRows"), largestRows},
           {QStringLiteral("largestGroupCharacters"), characters},
           {QStringLiteral("runs"), seconds},
           {QStringLiteral("cpuRuns"), cpuSeconds},
           {QStringLiteral("largestGroupRuns"), largestSeconds}});
}

void queryCommand() { QTextStream(stdout) << aging::reportText().join(u'\n') << '\n'; }

// Tab-separated, for the raw writer and the pandas pipeline: the grouped
// column, every grid column with its width and caption, the summed fields.
void layoutCommand() {
    QTextStream out(stdout);
    const std::vector<grid::ColumnDef> columns = aging::resultColumns();
    for (const grid::ColumnDef& column : columns)
        if (column.caption == partnerCaption) out << "group\t" << column.fieldName << '\n';
    for (const grid::ColumnDef& column : columns)
        out << "column\t" << column.fieldName << '\t' << column.width << '\t' << column.caption
            << '\n';
    for (const grid::SumItem& sum : aging::resultSums()) out << "sum\t" << sum.fieldName << '\n';
}

int usage() {
    std::fputs(
        "usage: wt_bench query | layout | load DB | columns DB | grid-load DB on|off | grid DB "
        "RUNS |"
        " unique DB RUNS | fit DB RUNS | export DB FILE RUNS | export-e2e DB FILE |"
        " pdf DB FILE RUNS | chart DB RUNS | copy DB RUNS\n",
        stderr);
    return 2;
}

struct Command {
    const char* name;
    int arguments;
    std::function<void(const QStringList&)> run;
};

const std::vector<Command> commands = {
    {"query", 0, [](const QStringList&) { queryCommand(); }},
    {"layout", 0, [](const QStringList&) { layoutCommand(); }},
    {"load", 1, [](const QStringList& a) { loadCommand(a[0]); }},
    {"columns", 1, [](const QStringList& a) { columnsCommand(a[0]); }},
    {"grid-load", 2,
     [](const QStringList& a) { gridLoadCommand(a[0], a[1] == QLatin1String("on")); }},
    {"grid", 2, [](const QStringList& a) { gridCommand(a[0], a[1].toInt(), repeatedTexts); }},
    {"unique", 2, [](const QStringList& a) { gridCommand(a[0], a[1].toInt(), uniqueTexts); }},
    {"fit", 2, [](const QStringList& a) { fitCommand(a[0], a[1].toInt()); }},
    {"export", 3, [](const QStringList& a) { exportCommand(a[0], a[1], a[2].toInt()); }},
    {"export-e2e", 2, [](const QStringList& a) { exportEndToEndCommand(a[0], a[1]); }},
    {"pdf", 3, [](const QStringList& a) { pdfCommand(a[0], a[1], a[2].toInt()); }},
    {"chart", 2, [](const QStringList& a) { chartCommand(a[0], a[1].toInt()); }},
    {"copy", 2, [](const QStringList& a) { copyCommand(a[0], a[1].toInt()); }},
};

int run(const QStringList& args) {
    for (const Command& command : commands) {
        if (args.value(0) != QLatin1String(command.name) || args.size() != command.arguments + 1)
            continue;
        command.run(args.mid(1));
        return 0;
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // A user's regional settings: grouped sums, collation of the names.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    try {
        return run(QApplication::arguments().mid(1));
    } catch (const wt::Error& error) {
        std::fprintf(stderr, "wt_bench: %s\n", qPrintable(error.message()));
        return 1;
    }
}
