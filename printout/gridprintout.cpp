#include "printout/gridprintout.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/errors.h"
#include "grid/format.h"
#include "grid/gridmodel.h"

using namespace Qt::Literals::StringLiterals;

namespace printout {
namespace {

using grid::FieldType;
using grid::RowKind;
using grid::StyleElement;

// The grid's type shrinks by these steps, down to five eighths (5 points
// for the grid's 8), until every number and date fits its column.
constexpr double scaleStep = 0.05;
constexpr double smallestScale = 0.625;
// Lengths in points at the grid's own type size; they shrink with it.
constexpr double cellPadding = 2;
constexpr double levelIndent = 12;  // the grid's 16 pixels
constexpr double rowPadding = 1.5;
constexpr double headerGap = 6;
constexpr double titleGap = 2;
constexpr int captionLines = 3;
const QColor gridLine(0xA8, 0xBC, 0xD4);
const QColor glyphLine(0x60, 0x60, 0x60);

// Numbers, dates and yes/no are never cut; texts may be.
bool isUncut(FieldType type) { return type != FieldType::Text; }

// Fonts are designed in pixels at 96 dpi; a printer counts in points. No
// ligatures: a PDF whose "fi" is one glyph reads back, and is searched and
// copied, as "\uFB01" ("filter" would not be found). Unshaped Latin text
// has none, and is set faster.
QFont printFont(const QFont& font, double scale) {
    QFont printed = font;
    const double points = font.pixelSize() > 0 ? font.pixelSize() * 72.0 / 96.0 : font.pointSizeF();
    printed.setPointSizeF(points * scale);
    printed.setStyleStrategy(QFont::PreferNoShaping);
    return printed;
}

// A font with its metrics on the device, made once for all the cells.
struct Type {
    Type(const QFont& font, const QPaintDevice* device) : font(font), metrics(font, device) {}
    double width(const QString& text) const { return metrics.horizontalAdvance(text); }
    QFont font;
    QFontMetricsF metrics;
};

double widest(const Type& type, const std::vector<QString>& texts) {
    double width = 0;
    for (const QString& text : texts) width = std::max(width, type.width(text));
    return width;
}

struct PrintLook {
    PrintLook(const grid::Look& look, double scale, const QPaintDevice* device)
        : background(look.background), text(look.text), type(printFont(look.font, scale), device) {}
    QColor background;
    QColor text;
    Type type;
};

QFont titleFont(const QFont& gridFont, double scale) {
    QFont font = printFont(gridFont, scale * 1.5);
    font.setBold(true);
    return font;
}

QFont boldFont(QFont font) {
    font.setBold(true);
    return font;
}

struct PrintColumn {
    int column = -1;  // the grid's
    double left = 0;
    double width = 0;
    bool uncut = false;
    bool rightAligned = false;
};

}  // namespace

QPageLayout defaultPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

struct GridPrintout::Layout {
    Layout(const grid::StyleSheet& sheet, const QFont& gridFont, const QPaintDevice& device,
           double scale)
        : device(&device),
          points(device.logicalDpiY() / 72.0 * scale),
          page(0, 0, device.width(), device.height()),
          even(look(sheet, grid::contentElement(&sheet, 0), gridFont, scale)),
          odd(look(sheet, grid::contentElement(&sheet, 1), gridFont, scale)),
          header(look(sheet, StyleElement::Header, gridFont, scale)),
          group(look(sheet, StyleElement::Group, gridFont, scale)),
          footer(look(sheet, StyleElement::Footer, gridFont, scale)),
          text(printFont(gridFont, scale), &device),
          company(boldFont(text.font), &device),
          title(titleFont(gridFont, scale), &device) {}

    PrintLook look(const grid::StyleSheet& sheet, StyleElement element, const QFont& gridFont,
                   double scale) const {
        return PrintLook(grid::compose(&sheet, element, gridFont), scale, device);
    }

    double at(double length) const { return length * points; }  // points to device units
    double padding() const { return at(cellPadding); }
    double columnsRight() const {
        return columns.empty() ? indent : columns.back().left + columns.back().width;
    }
    QRectF cell(const PrintColumn& column, double top) const {
        return {column.left, top, column.width, rowHeight};
    }

    const QPaintDevice* device;
    double points;  // device units per point of the grid's type at this scale
    QRectF page;
    PrintLook even;  // data rows at even and odd listed positions
    PrintLook odd;
    PrintLook header;
    PrintLook group;
    PrintLook footer;
    Type text;  // the page's header and footer
    Type company;
    Type title;
    double indent = 0;  // where the columns start: a step per grouping level
    std::vector<PrintColumn> columns;
    double rowHeight = 0;
    double headerRowHeight = 0;
    double pageHeaderHeight = 0;
    double filterTextHeight = 0;
    QString filterText;
    QString printedText;
    int rowsPerPage = 1;
    int lines = 1;  // the listed rows and the footer
    int pages = 1;
};

namespace {

using Layout = GridPrintout::Layout;

// What the shown columns need at the grid's own type: their widths as shown,
// and the width of the widest value and sum of each number and date column.
struct ColumnNeeds {
    std::vector<int> columns;
    std::vector<double> designWidths;
    std::vector<double> needs;  // device units at the grid's own type
    std::vector<bool> uncut;
    double shortestText = 0;  // what a text column needs at least: a few characters
};

ColumnNeeds measureColumns(const grid::GridModel& model, const Layout& atOwnType) {
    ColumnNeeds needs;
    const double padding = 2 * atOwnType.padding();
    const Type& cells = atOwnType.even.type;
    needs.shortestText = cells.width(u"WW\u2026"_s) + padding;
    for (int column : model.visibleColumns()) {
        const bool uncut = isUncut(model.columnType(column));
        const double values =
            uncut ? model.widestTextWidth(column, cells.font, atOwnType.device) : 0;
        const double sums = widest(atOwnType.footer.type, model.widestSumCandidates(column));
        needs.columns.push_back(column);
        needs.designWidths.push_back(std::max(1, model.columnDef(column).width));
        needs.needs.push_back(std::max(values, sums) + padding);
        needs.uncut.push_back(uncut);
    }
    return needs;
}

// The columns' widths at a scale of the type: their shares of the width as
// shown, but every number and date column as wide as it needs at least.
// Nothing when a text column would keep fewer than a few characters.
std::optional<std::vector<double>> fitWidths(const ColumnNeeds& needs, double available,
                                             double scale) {
    const size_t count = needs.columns.size();
    std::vector<bool> atNeed(count, false);
    double rest = available, restWeight = 0;
    for (bool changed = true; changed;) {
        changed = false;
        rest = available;
        restWeight = 0;
        for (size_t i = 0; i < count; ++i) {
            if (atNeed[i])
                rest -= needs.needs[i] * scale;
            else
                restWeight += needs.designWidths[i];
        }
        for (size_t i = 0; i < count; ++i) {
            const double share = restWeight > 0 ? needs.designWidths[i] / restWeight * rest : 0;
            if (!atNeed[i] && needs.uncut[i] && share < needs.needs[i] * scale)
                atNeed[i] = changed = true;
        }
    }
    if (rest < 0) return std::nullopt;
    std::vector<double> widths(count);
    for (size_t i = 0; i < count; ++i) {
        widths[i] = atNeed[i] ? needs.needs[i] * scale
                              : (restWeight > 0 ? needs.designWidths[i] / restWeight * rest : 0);
        if (!needs.uncut[i] && widths[i] < needs.shortestText * scale) return std::nullopt;
    }
    return widths;
}

// Where even the smallest type does not fit, every column takes its share
// as shown; numbers then shrink in their cells.
std::vector<double> sharedWidths(const ColumnNeeds& needs, double available) {
    double weight = 0;
    for (double width : needs.designWidths) weight += width;
    std::vector<double> widths;
    for (double width : needs.designWidths) widths.push_back(width / weight * available);
    return widths;
}

// A number or date too wide for its cell shrinks there; a text ends in an
// ellipsis. Nothing is painted over a neighbouring cell.
void paintCellText(QPainter& painter, const Layout& layout, const QRectF& cell, const QString& text,
                   const Type& type, bool uncut, bool rightAligned) {
    const double room = cell.width() - 2 * layout.padding();
    if (text.isEmpty() || room <= 0) return;
    QString shown = text;
    double width = type.width(text);
    const bool shrinks = width > room && uncut;
    if (shrinks) {
        QFont smaller = type.font;
        smaller.setPointSizeF(type.font.pointSizeF() * room / width * 0.98);
        painter.setFont(smaller);
        width = QFontMetricsF(smaller, layout.device).horizontalAdvance(text);
    } else if (width > room) {
        shown = type.metrics.elidedText(text, Qt::ElideRight, room);
        width = type.width(shown);
    }
    const double x =
        rightAligned ? cell.right() - layout.padding() - width : cell.left() + layout.padding();
    const double baseline =
        cell.top() + (cell.height() - type.metrics.height()) / 2 + type.metrics.ascent();
    painter.drawText(QPointF(x, baseline), shown);
    if (shrinks) painter.setFont(type.font);
}

// Captions wrap between words, and inside a word only where it is longer
// than the line ("NoOfDelayDays" in a narrow column).
QTextOption captionWrapping() {
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

double wrappedHeight(const QString& text, const QFont& font, double width, QPaintDevice* device) {
    QTextLayout layout(text, font, device);
    layout.setTextOption(captionWrapping());
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return height;
}

void drawGridLines(QPainter& painter, const QRectF& cell) {
    painter.setPen(gridLine);
    painter.drawLine(cell.topRight(), cell.bottomRight());
    painter.drawLine(cell.bottomLeft(), cell.bottomRight());
}

// The box before a group's caption: "-" expanded, "+" collapsed.
void paintExpandBox(QPainter& painter, const QRectF& box, bool expanded) {
    painter.setPen(glyphLine);
    painter.drawRect(box);
    const QPointF centre = box.center();
    const double arm = box.width() * 0.3;
    painter.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    if (!expanded) painter.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

}  // namespace

GridPrintout::GridPrintout(const grid::GridModel& model, const grid::StyleSheet& sheet,
                           const QFont& gridFont, grid::ReportInfo report, QDateTime printedAt)
    : model_(model),
      sheet_(sheet),
      gridFont_(gridFont),
      report_(std::move(report)),
      printedAt_(std::move(printedAt)) {
    const auto watch = [this] { changed_ = true; };
    watches_.push_back(QObject::connect(&model_, &grid::GridModel::rowsChanged, watch));
    watches_.push_back(QObject::connect(&model_, &grid::GridModel::columnsChanged, watch));
}

GridPrintout::~GridPrintout() {
    for (const QMetaObject::Connection& watch : watches_) QObject::disconnect(watch);
    abandon();
}

void GridPrintout::abandon() {
    if (painter_.isActive()) painter_.end();
}

void GridPrintout::begin(QPagedPaintDevice& device) {
    generation_ = model_.source().generation();
    changed_ = false;
    layout_ = layOut(device);
    device_ = &device;
    nextPage_ = 0;
    if (!painter_.begin(&device))
        throw wt::Error(u"The printout could not start: the printer or the file refused it."_s);
}

// The largest type at which the columns fit, then the heights of the rows,
// the headers and the footer, and so the rows a page holds.
std::unique_ptr<GridPrintout::Layout> GridPrintout::layOut(QPagedPaintDevice& device) const {
    const ColumnNeeds needs = measureColumns(model_, Layout(sheet_, gridFont_, device, 1.0));
    const int levels = model_.levelCount();
    const double pointsAtOwnType = device.logicalDpiY() / 72.0;
    const auto available = [&](double scale) {
        return device.width() - levels * levelIndent * pointsAtOwnType * scale;
    };
    double scale = 1.0;
    std::optional<std::vector<double>> widths = fitWidths(needs, available(scale), scale);
    while (!widths && scale - scaleStep >= smallestScale - 1e-9) {
        scale -= scaleStep;
        widths = fitWidths(needs, available(scale), scale);
    }
    if (!widths) widths = sharedWidths(needs, available(scale));
    auto layout = std::make_unique<Layout>(sheet_, gridFont_, device, scale);
    Layout& l = *layout;
    l.indent = levels * l.at(levelIndent);
    double left = l.indent;
    for (size_t i = 0; i < needs.columns.size(); ++i) {
        const int column = needs.columns[i];
        const bool right = grid::alignmentOf(model_.columnType(column)) & Qt::AlignRight;
        l.columns.push_back({column, left, (*widths)[i], bool(needs.uncut[i]), right});
        left += (*widths)[i];
    }
    l.rowHeight = std::max({l.even.type.metrics.height(), l.group.type.metrics.height(),
                            l.footer.type.metrics.height()}) +
                  2 * l.at(rowPadding);
    double captions = l.header.type.metrics.height();
    for (const PrintColumn& column : l.columns)
        captions = std::max(
            captions, wrappedHeight(model_.columnDef(column.column).caption, l.header.type.font,
                                    std::max(1.0, column.width - 2 * l.padding()), &device));
    l.headerRowHeight = std::min(captions, captionLines * l.header.type.metrics.lineSpacing()) +
                        2 * l.at(rowPadding);
    l.filterText = grid::filterAndGrouping(model_);
    l.filterTextHeight =
        l.text.metrics
            .boundingRect(QRectF(0, 0, l.page.width(), 1e9), Qt::TextWordWrap, l.filterText)
            .height();
    const int parameterLines = report_.parameters.isEmpty() ? 0 : 1;
    l.pageHeaderHeight = l.title.metrics.lineSpacing() + l.at(titleGap) +
                         parameterLines * l.text.metrics.lineSpacing() + l.filterTextHeight +
                         l.at(headerGap);
    const QString when = grid::formatValue(FieldType::DateTime, printedAt_, model_.locale());
    l.printedText = report_.author.isEmpty() ? u"Printed on %1"_s.arg(when)
                                             : u"Printed by %1 on %2"_s.arg(report_.author, when);
    const double pageFooterHeight = l.at(headerGap) + l.text.metrics.lineSpacing();
    const double rowsRoom =
        l.page.height() - l.pageHeaderHeight - l.headerRowHeight - pageFooterHeight;
    l.rowsPerPage = std::max(1, int(std::floor(rowsRoom / l.rowHeight)));
    l.lines = model_.rowCount() + 1;
    l.pages = (l.lines + l.rowsPerPage - 1) / l.rowsPerPage;
    return layout;
}

void GridPrintout::paintAll(QPagedPaintDevice& device) {
    begin(device);
    while (!step(std::chrono::hours(1))) {
    }
}

bool GridPrintout::step(std::chrono::milliseconds budget) {
    QElapsedTimer elapsed;
    elapsed.start();
    do {
        requireUnchanged();
        if (nextPage_ > 0) device_->newPage();
        paintPage(nextPage_++);
    } while (nextPage_ < layout_->pages && elapsed.elapsed() < budget.count());
    if (nextPage_ < layout_->pages) return false;
    painter_.end();
    return true;
}

void GridPrintout::requireUnchanged() const {
    if (changed_ || model_.source().generation() != generation_)
        throw wt::Error(u"The grid changed while it was printed."_s);
}

int GridPrintout::pageCountOn(QPagedPaintDevice& device) const { return layOut(device)->pages; }

int GridPrintout::pageCount() const { return layout_ ? layout_->pages : 0; }

int GridPrintout::rowCount() const { return layout_ ? layout_->lines - 1 : model_.rowCount(); }

int GridPrintout::rowsPainted() const {
    return layout_ ? std::min(rowCount(), nextPage_ * layout_->rowsPerPage) : 0;
}

void GridPrintout::paintPage(int page) {
    const Layout& l = *layout_;
    paintPageHeader();
    const double top = paintColumnHeaders(l.pageHeaderHeight);
    const int first = page * l.rowsPerPage;
    const int last = std::min(l.lines, first + l.rowsPerPage);
    std::vector<RowBand> bands;
    for (int line = first; line < last; ++line)
        bands.push_back(paintLine(line, top + (line - first) * l.rowHeight));
    paintRowLines(top, bands);
    paintPageFooter(page);
}

// The lines between the cells, once a page rather than round every cell
// (which made most of a PDF's size and time): under every row, and at the
// right of every column down each run of rows with cells, which group rows
// (bands with a caption) break.
void GridPrintout::paintRowLines(double top, const std::vector<RowBand>& bands) {
    const Layout& l = *layout_;
    painter_.setPen(gridLine);
    const double right = l.columnsRight();
    size_t runStart = 0;
    for (size_t i = 0; i <= bands.size(); ++i) {
        if (i < bands.size()) {
            const double bottom = top + double(i + 1) * l.rowHeight;
            painter_.drawLine(QPointF(bands[i].left, bottom), QPointF(right, bottom));
            if (bands[i].cells) continue;
        }
        const double runTop = top + double(runStart) * l.rowHeight;
        const double runBottom = top + double(i) * l.rowHeight;
        if (runBottom > runTop)
            for (const PrintColumn& column : l.columns) {
                const double x = column.left + column.width;
                painter_.drawLine(QPointF(x, runTop), QPointF(x, runBottom));
            }
        runStart = i + 1;
    }
}

// The title and the company on the first line, the parameters below, then
// the filter and grouping in words, wrapped.
void GridPrintout::paintPageHeader() {
    const Layout& l = *layout_;
    const double half = l.page.width() / 2;
    const QRectF titleLine(0, 0, l.page.width(), l.title.metrics.lineSpacing());
    painter_.setPen(Qt::black);
    painter_.setFont(l.title.font);
    painter_.drawText(titleLine, Qt::AlignLeft | Qt::AlignVCenter,
                      l.title.metrics.elidedText(report_.title, Qt::ElideRight, half));
    painter_.setFont(l.company.font);
    painter_.drawText(titleLine, Qt::AlignRight | Qt::AlignVCenter,
                      l.company.metrics.elidedText(report_.company, Qt::ElideRight, half));
    painter_.setFont(l.text.font);
    double top = titleLine.bottom() + l.at(titleGap);
    if (!report_.parameters.isEmpty()) {
        const double height = l.text.metrics.lineSpacing();
        painter_.drawText(
            QRectF(0, top, l.page.width(), height), Qt::AlignLeft | Qt::AlignVCenter,
            l.text.metrics.elidedText(report_.parameters, Qt::ElideRight, l.page.width()));
        top += height;
    }
    painter_.drawText(QRectF(0, top, l.page.width(), l.filterTextHeight), Qt::TextWordWrap,
                      l.filterText);
}

void GridPrintout::paintPageFooter(int page) {
    const Layout& l = *layout_;
    const double top = l.page.height() - l.text.metrics.lineSpacing();
    const double rule = top - l.at(headerGap) / 2;
    painter_.setPen(gridLine);
    painter_.drawLine(QPointF(0, rule), QPointF(l.page.width(), rule));
    painter_.setPen(Qt::black);
    painter_.setFont(l.text.font);
    const QRectF line(0, top, l.page.width(), l.text.metrics.lineSpacing());
    painter_.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, l.printedText);
    painter_.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                      u"page %1 of %2"_s.arg(page + 1).arg(l.pages));
}

// The captions wrap onto at most three lines; what is longer is cut at the
// cell's edge.
double GridPrintout::paintColumnHeaders(double top) {
    const Layout& l = *layout_;
    painter_.fillRect(QRectF(l.indent, top, l.columnsRight() - l.indent, l.headerRowHeight),
                      l.header.background);
    painter_.setFont(l.header.type.font);
    for (const PrintColumn& column : l.columns) {
        const QRectF cell(column.left, top, column.width, l.headerRowHeight);
        painter_.save();
        painter_.setClipRect(cell);
        painter_.setPen(l.header.text);
        painter_.drawText(
            cell.adjusted(l.padding(), l.at(rowPadding), -l.padding(), -l.at(rowPadding)),
            model_.columnDef(column.column).caption, captionWrapping());
        painter_.restore();
        drawGridLines(painter_, cell);
    }
    return top + l.headerRowHeight;
}

// A listed row, or after the last one the footer with its sums.
GridPrintout::RowBand GridPrintout::paintLine(int line, double top) {
    std::vector<QString> sums;
    if (line == layout_->lines - 1) {
        for (const PrintColumn& column : layout_->columns)
            sums.push_back(model_.footerSumText(column.column));
        return paintSumsRow(-1, top, sums);
    }
    const grid::ListedRow& row = model_.row(line);
    switch (row.kind) {
        case RowKind::Data:
            return paintDataRow(line, top);
        case RowKind::Group:
            return paintGroupRow(line, top);
        case RowKind::GroupFooter:
            for (const PrintColumn& column : layout_->columns)
                sums.push_back(model_.groupSumText(line, column.column));
            return paintSumsRow(row.level, top, sums);
    }
    return {};
}

// The grouping levels to the left of a row, in the group rows' colour.
void GridPrintout::paintIndent(int levels, double top) {
    if (levels <= 0) return;
    const Layout& l = *layout_;
    painter_.fillRect(QRectF(0, top, levels * l.at(levelIndent), l.rowHeight), l.group.background);
}

// Even and odd rows wear the colours the grid paints them in.
GridPrintout::RowBand GridPrintout::paintDataRow(int listed, double top) {
    const Layout& l = *layout_;
    const grid::ListedRow& row = model_.row(listed);
    paintIndent(row.level, top);
    const PrintLook& look = row.position % 2 == 0 ? l.even : l.odd;
    painter_.fillRect(QRectF(l.indent, top, l.columnsRight() - l.indent, l.rowHeight),
                      look.background);
    painter_.setFont(look.type.font);
    painter_.setPen(look.text);
    for (const PrintColumn& column : l.columns)
        paintCellText(painter_, l, l.cell(column, top), model_.cellText(listed, column.column),
                      look.type, column.uncut, column.rightAligned);
    return {l.indent, true};
}

GridPrintout::RowBand GridPrintout::paintGroupRow(int listed, double top) {
    const Layout& l = *layout_;
    const int level = model_.row(listed).level;
    paintIndent(level, top);
    const double left = level * l.at(levelIndent);
    const QRectF band(left, top, l.columnsRight() - left, l.rowHeight);
    painter_.fillRect(band, l.group.background);
    const double boxSize = l.rowHeight / 2;
    const QRectF box(left + l.padding(), top + (l.rowHeight - boxSize) / 2, boxSize, boxSize);
    paintExpandBox(painter_, box, model_.isExpanded(listed));
    const double captionLeft = box.right() + l.padding();
    painter_.setPen(l.group.text);
    painter_.setFont(l.group.type.font);
    paintCellText(painter_, l, QRectF(captionLeft, top, band.right() - captionLeft, l.rowHeight),
                  model_.groupCaption(listed), l.group.type, false, false);
    return {left, false};
}

// A group footer (at its group's level) or the footer (-1): the sums under
// their columns.
GridPrintout::RowBand GridPrintout::paintSumsRow(int level, double top,
                                                 const std::vector<QString>& sums) {
    const Layout& l = *layout_;
    paintIndent(level + 1, top);
    const double left = (level + 1) * l.at(levelIndent);
    painter_.fillRect(QRectF(left, top, l.columnsRight() - left, l.rowHeight), l.footer.background);
    painter_.setFont(l.footer.type.font);
    painter_.setPen(l.footer.text);
    for (size_t i = 0; i < l.columns.size(); ++i)
        paintCellText(painter_, l, l.cell(l.columns[i], top), sums[i], l.footer.type, true, true);
    return {left, true};
}

}  // namespace printout
