/*
 * Builds the shared fixtures for the grid tests and a reference rule for text filters.
 * DocumentGrid fills a source with the six document columns, builds a GridModel over it, then
 * gives the model the US locale and the grid columns. listedDataRows and listing turn whatever the
 * model lists into plain vectors that tests compare whole. plainTextMatch works alone, on
 * case-folded text.
 */
#include "fixtures.h"

namespace gridtest {

using grid::FieldType;

// The order here is the order of enum Column in fixtures.h (Partner 0 to Paid 5), and tests index
// cells and columns by that enum, so the two must move together.
std::vector<grid::MemoryColumn> documentColumns() {
    return {{"partener", FieldType::Text}, {"data_doc", FieldType::Date},
            {"val", FieldType::Float},     {"zile", FieldType::Integer},
            {"moneda", FieldType::Text},   {"achitat", FieldType::Boolean}};
}

// The captions are what group captions and filter descriptions show, e.g. "Curr. : EUR" or
// "[Value] = 1".
std::vector<grid::ColumnDef> documentGridColumns() {
    return {{"Partner", "partener", 150}, {"DocDate", "data_doc", 80}, {"Value", "val", 90},
            {"Days", "zile", 60},         {"Curr.", "moneda", 50},     {"Paid", "achitat", 40}};
}

void addDocuments(grid::MemorySource& source, const std::vector<std::vector<QVariant>>& rows) {
    for (const auto& row : rows) source.addRow(row);
}

// With dictionary false the source is an UndictionariedSource, whose hasTextIds is false for every
// column. The rows go in before the model is built, so the model is made over a source that
// already holds them.
DocumentGrid::DocumentGrid(const std::vector<std::vector<QVariant>>& rows, bool dictionary)
    : source(dictionary ? std::make_unique<grid::MemorySource>(documentColumns())
                        : std::make_unique<UndictionariedSource>(documentColumns())) {
    addDocuments(*source, rows);
    model = std::make_unique<grid::GridModel>(*source);
    model->setLocale(usLocale());
    model->setColumns(documentGridColumns());
}

std::vector<std::vector<QVariant>> fourDocuments() {
    return {
        {"Alfa SRL", day(2024, 1, 1), 100.0, 1, "EUR", true},
        {"Beta SA", day(2024, 1, 2), 20.0, 2, "LEI", false},
        {"alfa trans", day(2024, 1, 3), 3.0, 3, "LEI", true},
        {"Gama", day(2024, 1, 4), 0.5, 4, "EUR", false},
    };
}

// Group rows and footers are skipped, so a grouping whose groups are all collapsed gives an empty
// vector.
std::vector<int> listedDataRows(const grid::GridModel& model) {
    std::vector<int> rows;
    for (int i = 0; i < model.rowCount(); ++i)
        if (model.row(i).kind == grid::RowKind::Data) rows.push_back(model.row(i).dataRow);
    return rows;
}

// A level-0 group of euro rows gives "G0 Curr. : EUR", a data row at level 1 showing source row 2
// gives "D1 2", and a footer at level 0 gives "F0".
std::vector<std::string> listing(const grid::GridModel& model) {
    std::vector<std::string> lines;
    for (int i = 0; i < model.rowCount(); ++i) {
        const grid::ListedRow& row = model.row(i);
        QString line;
        switch (row.kind) {
            case grid::RowKind::Data:
                line = QStringLiteral("D%1 %2").arg(row.level).arg(row.dataRow);
                break;
            case grid::RowKind::Group:
                line = QStringLiteral("G%1 %2").arg(row.level).arg(model.groupCaption(i));
                break;
            case grid::RowKind::GroupFooter:
                line = QStringLiteral("F%1").arg(row.level);
                break;
        }
        lines.push_back(line.toStdString());
    }
    return lines;
}

QLocale usLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

QVariant day(int year, int month, int dayOfMonth) { return QDate(year, month, dayOfMonth); }

namespace {

// A "%" either matches nothing (the pattern moves on) or swallows one text character and stays.
// For example, "%alf%" against "alfa sud": the first "%" matches nothing, "alf" matches literally,
// and the last "%" swallows "a sud".
bool plainPatternMatch(std::u32string_view pattern, std::u32string_view text) {
    if (pattern.empty()) return text.empty();
    if (pattern.front() == U'%')
        return plainPatternMatch(pattern.substr(1), text) ||
               (!text.empty() && plainPatternMatch(pattern, text.substr(1)));
    return !text.empty() && (pattern.front() == U'_' || pattern.front() == text.front()) &&
           plainPatternMatch(pattern.substr(1), text.substr(1));
}

}  // namespace

// Both sides are folded to UTF-32 so that each code point is one element for "_". Whether a
// pattern is used is decided on the unfolded value.
bool plainTextMatch(const QString& value, const QString& text) {
    const std::u32string folded = value.toCaseFolded().toStdU32String();
    const std::u32string foldedText = text.toCaseFolded().toStdU32String();
    if (!value.contains(u'%') && !value.contains(u'_')) return folded == foldedText;
    return plainPatternMatch(folded, foldedText);
}

}  // namespace gridtest
