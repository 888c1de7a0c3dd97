#pragma once
// What a copy out of a grid puts on the clipboard: tab-separated text, which
// a spreadsheet pastes into cells, and the same rows as an HTML table in the
// grid's colours, which a mail program pastes as a table. Values read as the
// grid shows them (the model's locale). No widget here.
#include <QFont>
#include <QString>

namespace grid {

class GridModel;
struct StyleSheet;

struct CopiedText {
    QString text;  // rows: lines of tab-separated values, each ending in "\n"
    QString html;
};

// A header line with the captions of the grouped columns in grouping order
// and of the shown columns in their order, then
// the focused data row, or every record of a focused group row or group
// footer (its collapsed subgroups included). Rows alternate the even and
// odd colours from the first one copied.
CopiedText copyRows(const GridModel& model, int listedRow, const StyleSheet* sheet,
                    const QFont& gridFont);
// One cell of a data row: its text as shown, and a one-cell table.
CopiedText copyCell(const GridModel& model, int listedRow, int column, const StyleSheet* sheet,
                    const QFont& gridFont);

// A value as one field of the text form: one holding a tab, a line break or
// a quote is quoted, its quotes doubled, as spreadsheet programs read it.
QString textField(const QString& value);

}  // namespace grid
