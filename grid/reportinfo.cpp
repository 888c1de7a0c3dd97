/*
 * Describes the model's filter and grouping in two sentences, each falling back to a fixed phrase
 * when its part is empty.
 */
#include "reportinfo.h"

#include <QStringList>

#include "gridmodel.h"

namespace grid {

QString filterAndGrouping(const GridModel& model) {
    const QString filter = model.filterDescription();
    QStringList grouping;
    // Captions are listed in the order model.grouping() gives the columns.
    for (int column : model.grouping()) grouping << model.columnDef(column).caption;
    return (filter.isEmpty() ? QStringLiteral("No filter.")
                             : QStringLiteral("Filter: %1.").arg(filter)) +
           u' ' +
           (grouping.isEmpty() ? QStringLiteral("Not grouped.")
                               : QStringLiteral("Grouped by: %1.").arg(grouping.join(u", ")));
}

}  // namespace grid
