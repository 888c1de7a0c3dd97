/*
 * Builds the two clipboard forms of a copy out of a grid: tab-separated text and an HTML table.
 * copyRows and copyCell choose the columns and records, then a Copier walks the records once. For
 * each cell it asks that column's ColumnTexts for the formatted value and appends it to both forms
 * of one CopiedText. Row colours come from the style sheet composed with the grid font,
 * alternating even and odd from the first record copied. Copier::copy moves its result out, so
 * each Copier serves one copy, as the temporaries below do.
 */
#include "clipboard.h"

#include <QHash>
#include <bit>
#include <optional>
#include <vector>

#include "format.h"
#include "gridmodel.h"
#include "style.h"

namespace grid {
namespace {

double fontPoints(const QFont& font) {
    // Qt gives -1 as the point size of a font set in pixels, so pixels are converted at 96 per
    // inch to 72 points per inch: 16 px gives 12 pt.
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
}

// A row's look as attributes of its <tr>: bgcolor for programs that read no
// CSS, the style for those that do.
QString rowAttributes(const Look& look) {
    return QStringLiteral(
               " bgcolor=\"%1\" style=\"background-color:%1;color:%2;"
               "font-family:'%3';font-size:%4pt;font-weight:%5\"")
        .arg(look.background.name(), look.text.name(), look.font.family().toHtmlEscaped(),
             QString::number(fontPoints(look.font)),
             look.font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"));
}

// Whether a value goes into both forms as it is: most do.
bool needsNoEscape(QStringView value) {
    // These are the characters that textField quotes (tab, line breaks, quote) or that
    // toHtmlEscaped changes (<, >, &, quote). A value with none of them is appended to both forms
    // unchanged, skipping both conversions.
    for (const QChar c : value) {
        switch (c.unicode()) {
            case u'\t':
            case u'\n':
            case u'\r':
            case u'"':
            case u'<':
            case u'>':
            case u'&':
                return false;
            default:
                break;
        }
    }
    return true;
}

// Escaping runs first so that the <br> tags added afterwards are not escaped. "\r\n" is replaced
// before a lone "\n" so that one line break gives one <br>.
void appendHtmlValue(QString& html, const QString& value) {
    html += value.toHtmlEscaped()
                .replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
                .replace(u'\n', QStringLiteral("<br>"));
}

// The texts of a column's repeated values (zero amounts, rates, dates) made
// once. A few thousand are kept: enough for those, small beside the copy.
class ColumnTexts {
  public:
    ColumnTexts(const ValueFormatter& formatter, FieldType type)
        : formatter_(formatter), type_(type) {}

    // A value without a key, such as a null or a text, is formatted on every call. A keyed value
    // is formatted once and stored while fewer than kept texts are held; after that, new values
    // are formatted each time, while stored ones are still reused.
    QString text(const QVariant& value) {
        const std::optional<quint64> key = keyOf(value);
        if (!key) return formatter_.text(type_, value);
        const auto known = texts_.constFind(*key);
        if (known != texts_.cend()) return *known;
        QString made = formatter_.text(type_, value);
        if (texts_.size() < kept) texts_.insert(*key, made);
        return made;
    }

  private:
    static constexpr qsizetype kept = 4096;

    // The key follows the column's type, not the variant's. A double's key is its bit pattern, so
    // 0.0 and -0.0 are stored apart. Dates are keyed by their Julian day.
    std::optional<quint64> keyOf(const QVariant& value) const {
        if (value.isNull()) return std::nullopt;
        switch (type_) {
            case FieldType::Float:
                return std::bit_cast<quint64>(value.toDouble());
            case FieldType::Integer:
                return quint64(value.toLongLong());
            case FieldType::Date:
                return quint64(value.toDate().toJulianDay());
            default:
                return std::nullopt;
        }
    }

    const ValueFormatter& formatter_;
    FieldType type_;
    QHash<quint64, QString> texts_;
};

// Writes both forms in one pass over the records, each cell's text made once.
class Copier {
  public:
    Copier(const GridModel& model, std::vector<int> columns, const StyleSheet* sheet,
           const QFont& gridFont)
        : model_(model),
          columns_(std::move(columns)),
          sheet_(sheet),
          gridFont_(gridFont),
          formatter_(model.locale()) {
        // texts_ and cellStarts_ are filled in the order of columns_, so index i in writeRecord
        // names the same column in all three.
        texts_.reserve(columns_.size());
        for (int column : columns_) {
            texts_.emplace_back(formatter_, model_.columnType(column));
            cellStarts_ << ((alignmentOf(model_.columnType(column)) & Qt::AlignRight)
                                ? QStringLiteral("<td align=\"right\">")
                                : QStringLiteral("<td>"));
        }
    }

    // Sizes are reserved ahead, counting one extra row for the header: 100 records of 5 columns
    // give 505 cells, so 10,100 characters of text and 505*40 + 100*200 = 40,200 of HTML.
    CopiedText copy(const std::vector<int>& records, bool withHeader) {
        // About twenty characters a value, and the tags around it in the HTML.
        const qsizetype cells = qsizetype(records.size() + 1) * qsizetype(columns_.size());
        copied_.text.reserve(cells * 20);
        copied_.html.reserve(cells * 40 + qsizetype(records.size()) * 200);
        copied_.html += QStringLiteral("<html><body><table style=\"border-collapse:collapse\">\n");
        if (withHeader) writeHeader();
        // Both row attribute strings are made once for the whole copy, and i counts from the first
        // copied record, so that record always takes the even look.
        const QString even = rowAttributes(compose(sheet_, contentElement(sheet_, 0), gridFont_));
        const QString odd = rowAttributes(compose(sheet_, contentElement(sheet_, 1), gridFont_));
        for (size_t i = 0; i < records.size(); ++i) writeRecord(records[i], i % 2 ? odd : even);
        copied_.html += QStringLiteral("</table></body></html>\n");
        return std::move(copied_);
    }

  private:
    // Captions always pass through textField and HTML escaping, without the needsNoEscape shortcut
    // that values take.
    void writeHeader() {
        copied_.html += QStringLiteral("<tr") +
                        rowAttributes(compose(sheet_, StyleElement::Header, gridFont_)) + u'>';
        for (size_t i = 0; i < columns_.size(); ++i) {
            const QString& caption = model_.columnDef(columns_[i]).caption;
            if (i > 0) copied_.text += u'\t';
            copied_.text += textField(caption);
            copied_.html += QStringLiteral("<th>");
            appendHtmlValue(copied_.html, caption);
            copied_.html += QStringLiteral("</th>");
        }
        copied_.text += u'\n';
        copied_.html += QStringLiteral("</tr>\n");
    }

    // A tab goes before every value but the first, and each line of text ends in "\n", the last
    // one included.
    void writeRecord(int record, const QString& attributes) {
        copied_.html += QLatin1StringView("<tr");
        copied_.html += attributes;
        copied_.html += u'>';
        for (size_t i = 0; i < columns_.size(); ++i) {
            const QString value = texts_[i].text(model_.recordValue(record, columns_[i]));
            if (i > 0) copied_.text += u'\t';
            copied_.html += cellStarts_[qsizetype(i)];
            if (needsNoEscape(value)) {
                copied_.text += value;
                copied_.html += value;
            } else {
                copied_.text += textField(value);
                appendHtmlValue(copied_.html, value);
            }
            copied_.html += QLatin1StringView("</td>");
        }
        copied_.text += u'\n';
        copied_.html += QStringLiteral("</tr>\n");
    }

    const GridModel& model_;
    const std::vector<int> columns_;
    const StyleSheet* sheet_;
    const QFont& gridFont_;
    // The model's cell texts, with the locale's forms worked out once.
    const ValueFormatter formatter_;
    std::vector<ColumnTexts> texts_;
    QStringList cellStarts_;
    CopiedText copied_;
};

// The grouped columns' values first, in grouping order, then the shown
// columns: a grouped grid hides the columns that tell pasted rows apart.
std::vector<int> copiedColumns(const GridModel& model) {
    // The two lists are joined without removing repeats: grouping {3} and visible {0, 1, 2} give
    // {3, 0, 1, 2}.
    std::vector<int> columns = model.grouping();
    const std::vector<int> shown = model.visibleColumns();
    columns.insert(columns.end(), shown.begin(), shown.end());
    return columns;
}

}  // namespace

// Doubling the quotes keeps them readable inside the field: a"b becomes "a""b".
QString textField(const QString& value) {
    const bool plain = !value.contains(u'\t') && !value.contains(u'\n') && !value.contains(u'\r') &&
                       !value.contains(u'"');
    if (plain) return value;
    return u'"' + QString(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Each of the listed row's records becomes a row, under a header of captions.
CopiedText copyRows(const GridModel& model, int listedRow, const StyleSheet* sheet,
                    const QFont& gridFont) {
    return Copier(model, copiedColumns(model), sheet, gridFont)
        .copy(model.recordsOf(listedRow), true);
}

// No header is written here. The Copier's text is replaced, so only its one-cell HTML table is
// kept, and a value holding a tab or quote stays unquoted in the text form.
CopiedText copyCell(const GridModel& model, int listedRow, int column, const StyleSheet* sheet,
                    const QFont& gridFont) {
    CopiedText copied =
        Copier(model, {column}, sheet, gridFont).copy({model.row(listedRow).dataRow}, false);
    // Pasted into a text field, one value comes as it shows, unquoted.
    copied.text = model.cellText(listedRow, column);
    return copied;
}

}  // namespace grid
