#pragma once
// The texts and declared result columns of the aging window's and the
// currency picker's queries.
#include <QByteArray>
#include <QStringList>

#include "pg/fields.h"

namespace aging {

// The one-row parameter table the report's view reads its dates from.
QStringList dataListText();
pg::FieldDefs dataListColumns();
// Locks the parameter rows until the transaction it runs in ends; without
// waiting, it fails with lock_not_available (55P03) while another session
// holds one of them.
enum class LockWait { No, Yes };
QByteArray lockDataListText(LockWait wait);
// For the transaction it runs in only (so also behind a transaction
// pooler): the server ends the session when it leaves the transaction idle
// for a few seconds, letting the parameter rows go.
QByteArray stallLimitText();

// The report: the view joined with the parameter row and the partner table.
QStringList reportText();
pg::FieldDefs reportColumns();

// The currency list of the picker, in code order.
QStringList monedaText();
pg::FieldDefs monedaColumns();

}  // namespace aging
