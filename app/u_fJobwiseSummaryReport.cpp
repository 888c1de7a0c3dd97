/*
 * Defines the global pointer to the summary-report window and builds it as a separate window with
 * an accessible name.
 */
#include "u_fJobwiseSummaryReport.h"

#include "ui/windowstyle.h"

TfJobwiseSummaryReport* fJobwiseSummaryReport = nullptr;

TfJobwiseSummaryReport::TfJobwiseSummaryReport(QWidget* owner) : QWidget(owner, Qt::Window) {
    wt::applyWindowDefaults(*this, QStringLiteral(" fJobwiseSummaryReport"), {589, 389});
    setAccessibleName(QStringLiteral("Jobwise summary report"));
}
