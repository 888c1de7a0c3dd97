/*
 * Defines the global pointer to the detailed-report window and builds it as a separate window with
 * an accessible name.
 */
#include "u_fJobwiseDetailedReport.h"

#include "ui/windowstyle.h"

TfJobwiseDetailedReport* fJobwiseDetailedReport = nullptr;

TfJobwiseDetailedReport::TfJobwiseDetailedReport(QWidget* owner) : QWidget(owner, Qt::Window) {
    wt::applyWindowDefaults(*this, QStringLiteral("fJobwiseDetailedReport"), {583, 369});
    setAccessibleName(QStringLiteral("Jobwise detailed report"));
}
