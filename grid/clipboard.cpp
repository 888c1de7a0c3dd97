#include "clipboard.h"

#include <vector>

#include "gridmodel.h"
#include "style.h"

namespace grid {
namespace {

bool isRightAligned(FieldType type) {
    return type == FieldType::Integer || type == FieldType::Float || type == FieldType::Date ||
           type == FieldType::DateTime;
}

double fontPoints(const QFont& font) {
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

void appendHtmlValue(QString& html, const QString& value) {
    html += value.toHtmlEscaped()
                .replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
                .replace(u'\n', QStringLiteral("<br>"));
}

// Writes both forms in one pass over the records, each cell's text made once.
class Copier {
  public:
    Copier(const GridModel& model, std::vector<int> columns, const StyleSheet* sheet,
           const QFont& gridFont)
        : model_(model), columns_(std::move(columns)), sheet_(sheet), gridFont_(gridFont) {
        for (int column : columns_) {
            cellStarts_ << (isRightAligned(model_.columnType(column))
                                ? QStringLiteral("<td align=\"right\">")
                                : QStringLiteral("<td>"));
        }
    }

    CopiedText copy(const std::vector<int>& records, bool withHeader) {
        // About twenty characters a value, and the tags around it in the HTML.
        const qsizetype cells = qsizetype(records.size() + 1) * qsizetype(columns_.size());
        copied_.text.reserve(cells * 20);
        copied_.html.reserve(cells * 40 + qsizetype(records.size()) * 200);
        copied_.html += QStringLiteral("<html><body><table style=\"border-collapse:collapse\">\n");
        if (withHeader) writeHeader();
        const QString even = rowAttributes(compose(sheet_, contentElement(sheet_, 0), gridFont_));
        const QString odd = rowAttributes(compose(sheet_, contentElement(sheet_, 1), gridFont_));
        for (size_t i = 0; i < records.size(); ++i) writeRecord(records[i], i % 2 ? odd : even);
        copied_.html += QStringLiteral("</table></body></html>\n");
        return std::move(copied_);
    }

  private:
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

    void writeRecord(int record, const QString& attributes) {
        copied_.html += QStringLiteral("<tr") + attributes + u'>';
        for (size_t i = 0; i < columns_.size(); ++i) {
            const QString value = model_.recordText(record, columns_[i]);
            if (i > 0) copied_.text += u'\t';
            copied_.text += textField(value);
            copied_.html += cellStarts_[qsizetype(i)];
            appendHtmlValue(copied_.html, value);
            copied_.html += QStringLiteral("</td>");
        }
        copied_.text += u'\n';
        copied_.html += QStringLiteral("</tr>\n");
    }

    const GridModel& model_;
    const std::vector<int> columns_;
    const StyleSheet* sheet_;
    const QFont& gridFont_;
    QStringList cellStarts_;
    CopiedText copied_;
};

}  // namespace

QString textField(const QString& value) {
    const bool plain = !value.contains(u'\t') && !value.contains(u'\n') && !value.contains(u'\r') &&
                       !value.contains(u'"');
    if (plain) return value;
    return u'"' + QString(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

CopiedText copyRows(const GridModel& model, int listedRow, const StyleSheet* sheet,
                    const QFont& gridFont) {
    return Copier(model, model.visibleColumns(), sheet, gridFont)
        .copy(model.recordsOf(listedRow), true);
}

CopiedText copyCell(const GridModel& model, int listedRow, int column, const StyleSheet* sheet,
                    const QFont& gridFont) {
    CopiedText copied =
        Copier(model, {column}, sheet, gridFont).copy({model.row(listedRow).dataRow}, false);
    // Pasted into a text field, one value comes as it shows, unquoted.
    copied.text = model.cellText(listedRow, column);
    return copied;
}

}  // namespace grid
