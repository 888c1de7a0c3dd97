#pragma once
// What a report made from a grid says about itself wherever it is printed or
// exported: its description as its window knows it, and the grid's filter
// and grouping in words, which come from the model.
#include <QString>

namespace grid {

class GridModel;

struct ReportInfo {
    QString title;
    QString parameters;  // "Issued until 01.12.2026, ..., EUR at 4.97"
    QString author;      // the logged-in user
    QString company;     // the company the user logged in to
};

// "Filter: [Curr.] = 'EUR'. Grouped by: Partner, DocDate." or "No filter.
// Not grouped."
QString filterAndGrouping(const GridModel& model);

}  // namespace grid
