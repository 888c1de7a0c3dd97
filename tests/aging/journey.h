#pragma once
// What the journeys through the aging window share: the user's hands (typing
// into fields and filter-row cells, dragging headers, pressing the navigator)
// and the eyes that read what the grid lists, the workbook it exports and
// what the database itself says for the same parameters.
#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "agingfixture.h"
#include "gridview/glyphs.h"

class QLineEdit;
class QWidget;

namespace grid {
class DataGrid;
class GridModel;
}  // namespace grid

class TfAccountsPayableReceivableAging;

namespace agingtest {

TfAccountsPayableReceivableAging& window();
grid::GridModel& view();
grid::DataGrid& gridWidget();

// The grid column under a header caption; fails the test when there is none.
int columnCaptioned(const QString& caption);

void typeFilter(const QString& caption, const QString& text);
QString filterCellText(const QString& caption);
void dragHeaderToGroupByBox(const QString& caption);
void clickHeader(const QString& caption);
void press(grid::NavigatorButton button);
QString navigatorText();

// A document as the grid lists it and as the test reads it from the view:
// "partner|type|number|date".
QStringList listedDocuments();
int listedGroupRows();
// What the sheet should hold for the grid as it lists now: the header, each
// listed row (group caption, cell values, group sums) and the footer, each
// cell as the workbook reader renders it.
std::vector<QStringList> sheetOfGrid();
std::vector<QStringList> sheetRows(const QJsonObject& book);

// The documents and sums the database gives for the stored parameters, over
// the view and the rows that a condition on it keeps, computed without the
// client's query.
struct DatabaseAnswer {
    QStringList documents;  // in the report's order
    QString valueRon;       // the sums, two decimals; empty over no rows
    QString repCurr1to30;
    QString repCurr31to60;
    QString repCurr61to90;
};

class JourneyTest : public AgingTest {
  protected:
    JourneyTest() : AgingTest(Data::Demo) {}
    void SetUp() override;

    // Sets the parameters as the user does and presses Search.
    void searchWith(const QDate& issuedUntil, const QDate& paidUntil, const QString& rate);
    DatabaseAnswer databaseAnswer(const QString& condition, const QString& rate) const;
    // The rows and the four footer sums agree with the database's answer.
    void expectGridShows(const DatabaseAnswer& answer) const;
    // The same for the rows the filter keeps, whether collapsed or listed.
    void expectFooterShows(const DatabaseAnswer& answer) const;
    // Presses Export, answers the save dialog and reads the workbook back.
    QJsonObject exportWorkbook();

    QDate today;
};

}  // namespace agingtest
