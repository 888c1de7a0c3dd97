/*
 * Exercises pg's column storage without a server. Text columns keep each distinct text once behind
 * an id, float columns pack repeated values, and value columns parse server text, refuse text of
 * another kind and write it back in the form a save sends. Each test edits the rows, often after
 * squeeze() has packed the column, and then reads every row back. The last tests check Table's
 * generation counter and TableBuilder's error for an unreadable value, using results built in
 * memory with libpq.
 */
#include "pg/table.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string>

#include "pg/db_error.h"
#include "pg/fetch.h"

namespace {

using pg::FieldKind;

void appendText(pg::Column& column, const QByteArray& text) {
    column.appendRaw(text.constData(), int(text.size()));
}

TEST(TextColumn, StoresEachDistinctTextOnce) {
    auto column = pg::makeColumn("moneda", FieldKind::WideString);
    const QByteArray texts[] = {"EUR", "Lei", "", "EUR"};
    // Row i holds texts[i % 4], so rows 0 and 3 both hold EUR; row 30000 is the NULL appended
    // after the loop.
    for (int i = 0; i < 30000; ++i) appendText(*column, texts[i % 4]);
    column->appendNull();

    EXPECT_EQ(column->textIdCount(), 4u);  // NULL, EUR, Lei, ""
    EXPECT_EQ(column->textId(0), column->textId(3));
    // Row 2 holds the empty text, which gets an id of its own rather than NULL's 0.
    EXPECT_NE(column->textId(2), 0u);
    EXPECT_EQ(column->textId(30000), 0u);
    EXPECT_TRUE(column->isNull(30000));
    EXPECT_FALSE(column->isNull(2));
    EXPECT_EQ(column->asText(1), "Lei");
    // One byte per row for a column of few texts, once the fetch has ended.
    column->squeeze();
    EXPECT_LT(column->memoryBytes(), 30000u * 2);
}

TEST(TextColumn, KeepsEveryRowWhileIdsOutgrowOneAndTwoBytes) {
    auto column = pg::makeColumn("nr_doc", FieldKind::WideString);
    const int rows = 70000;
    // Row i holds the text of i, so 70000 distinct texts plus NULL need ids above 65535.
    for (int i = 0; i < rows; ++i) appendText(*column, QByteArray::number(i));
    column->squeeze();
    // Inserting and then removing at row 5 leaves the rows as they were, but it edits the squeezed
    // column.
    column->insertNull(5);
    column->remove(5);
    appendText(*column, "42");  // looked up again after the index was dropped

    for (int i = 0; i < rows; ++i) ASSERT_EQ(column->asText(i), QString::number(i)) << i;
    // The appended "42" must reuse row 42's id instead of taking a second id for a text already
    // held.
    EXPECT_EQ(column->textId(rows), column->textId(42));
}

TEST(ValueColumn, KeepsNullsInStepWithRowsInsertedAndRemoved) {
    auto column = pg::makeColumn("n", FieldKind::Integer);
    appendText(*column, "1");
    appendText(*column, "2");
    column->appendNull();
    appendText(*column, "4");
    // The rows go from 1, 2, NULL, 4 to NULL, 1, 2, NULL, 4, and then to NULL, 1, NULL, 4; the
    // nulls must move with their rows.
    column->insertNull(0);
    column->remove(2);  // the 2

    ASSERT_EQ(column->rowCount(), 4);
    EXPECT_TRUE(column->isNull(0));
    EXPECT_EQ(column->asInteger(1), 1);
    EXPECT_TRUE(column->isNull(2));
    EXPECT_EQ(column->asInteger(3), 4);
    EXPECT_EQ(column->value(2), QVariant());
}

// The bits of each row's double, so -0 and NaN count as read.
std::vector<std::uint64_t> bitsOfRows(const pg::Column& column) {
    std::vector<std::uint64_t> bits;
    for (int row = 0; row < column.rowCount(); ++row)
        bits.push_back(std::bit_cast<std::uint64_t>(column.asFloat(row)));
    return bits;
}

// std::stod also reads NaN and -0, so the expected bits come from the same text the column parses.
std::uint64_t bitsOf(const char* text) { return std::bit_cast<std::uint64_t>(std::stod(text)); }

// Past two reviews of the column's storage (at 65,536 and 131,072 rows), then
// edited after the look-up index was dropped.
TEST(FloatColumn, KeepsEveryValueExactlyWhetherValuesRepeatOrNot) {
    const int rows = 140000;
    // The first case cycles six values, giving few distinct doubles; the second gives 140000
    // distinct ones.
    const std::pair<const char*, std::function<QByteArray(int)>> cases[] = {
        {"a few repeated values",
         [](int row) {
             const char* values[] = {"0", "-0", "0.1", "NaN", "1e300", "-2.5"};
             return QByteArray(values[row % 6]);
         }},
        {"no value twice", [](int row) { return QByteArray::number(row + 0.25, 'f', 2); }},
    };
    for (const auto& [what, textOf] : cases) {
        SCOPED_TRACE(what);
        auto column = pg::makeColumn("amount", FieldKind::Float);
        std::vector<std::uint64_t> expected;
        for (int row = 0; row < rows; ++row) {
            const QByteArray text = textOf(row);
            appendText(*column, text);
            expected.push_back(bitsOf(text.constData()));
        }
        column->squeeze();
        column->setRaw(7, "7.125", 5);
        expected[7] = bitsOf("7.125");
        // Row 7's 7.125 moves to row 8 on the insert and back to row 7 on the remove. The NULL
        // inserted at 3 ends at 2, hence the edits to expected.
        column->insertNull(3);
        column->remove(0);
        expected.erase(expected.begin());
        expected.insert(expected.begin() + 2, bitsOf("0"));  // a NULL reads as 0
        EXPECT_TRUE(column->isNull(2));
        EXPECT_EQ(bitsOfRows(*column), expected);
    }
}

TEST(FloatColumn, TakesLessRoomWhereValuesRepeat) {
    auto column = pg::makeColumn("rest_mon_com_1_30", FieldKind::Float);
    const int rows = 100000;
    // Mostly zero, as an overdue bucket is for most documents.
    for (int row = 0; row < rows; ++row)
        appendText(*column, row % 10 == 0 ? QByteArray::number(row % 3000) : QByteArray("0"));
    column->squeeze();
    // Every tenth row holds row % 3000, a multiple of 10 below 3000, so there are at most 300
    // values besides 0. The bound is 3 bytes a row, against 8 for a plain double.
    EXPECT_LT(column->memoryBytes(), std::size_t(rows) * 3);
}

struct RoundTrip {
    FieldKind kind;
    const char* server;  // as the server sends it
    const char* saved;   // as a save sends it back
    QVariant value;
};
void PrintTo(const RoundTrip& r, std::ostream* out) {
    *out << pg::kindName(r.kind).toStdString() << " " << r.server;
}

class ServerText : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ServerText, ReadsAndWritesBackTheSameValue) {
    auto column = pg::makeColumn("c", GetParam().kind);
    appendText(*column, GetParam().server);
    EXPECT_EQ(column->serverText(0), QByteArray(GetParam().saved));
    EXPECT_EQ(column->value(0), GetParam().value);
}

const QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The saved text is normalised. DateTime gets six fractional digits, and TimeStamp moves to +00:
// 10:20:30+02 becomes 08:20:30, and 00:10-03:30 becomes 03:40. The value keeps whole milliseconds,
// so .000001 reads as 0 and .999999 as 999. The year 0044 BC is QDate year -44.
INSTANTIATE_TEST_SUITE_P(
    ServerValues, ServerText,
    ::testing::Values(
        RoundTrip{FieldKind::Date, "2024-02-29", "2024-02-29", QDate(2024, 2, 29)},
        RoundTrip{FieldKind::Date, "1969-12-31", "1969-12-31", QDate(1969, 12, 31)},
        RoundTrip{FieldKind::Date, "0044-03-15 BC", "0044-03-15 BC", QDate(-44, 3, 15)},
        RoundTrip{FieldKind::DateTime, "2024-01-31 10:20:30.5", "2024-01-31 10:20:30.500000",
                  utc(2024, 1, 31, 10, 20, 30, 500)},
        RoundTrip{FieldKind::DateTime, "1960-06-01 00:00:00.000001", "1960-06-01 00:00:00.000001",
                  utc(1960, 6, 1, 0, 0, 0)},
        RoundTrip{FieldKind::TimeStamp, "2024-01-31 10:20:30+02", "2024-01-31 08:20:30.000000+00",
                  utc(2024, 1, 31, 8, 20, 30)},
        RoundTrip{FieldKind::TimeStamp, "2024-01-31 00:10:00-03:30",
                  "2024-01-31 03:40:00.000000+00", utc(2024, 1, 31, 3, 40, 0)},
        RoundTrip{FieldKind::Time, "23:59:59.999999", "23:59:59.999999", QTime(23, 59, 59, 999)},
        RoundTrip{FieldKind::Float, "0.1", "0.1", 0.1},
        RoundTrip{FieldKind::Float, "123456789012.35", "123456789012.35", 123456789012.35},
        RoundTrip{FieldKind::Float, "-Infinity", "-Infinity", -HUGE_VAL},
        RoundTrip{FieldKind::Boolean, "t", "t", true},
        RoundTrip{FieldKind::Integer, "-2147483648", "-2147483648", qint64(-2147483648LL)},
        RoundTrip{FieldKind::LargeInt, "9223372036854775807", "9223372036854775807",
                  qint64(9223372036854775807LL)},
        RoundTrip{FieldKind::Guid, "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11",
                  "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11",
                  QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")}));

TEST(ValueColumn, RefusesTextThatIsNotItsKind) {
    const std::pair<FieldKind, const char*> cases[] = {
        {FieldKind::Date, "infinite"}, {FieldKind::Date, "2024-13-01"},
        {FieldKind::Integer, "12x"},   {FieldKind::Integer, "99999999999"},
        {FieldKind::Float, "1,5"},     {FieldKind::DateTime, "2024-01-01"},
        {FieldKind::Boolean, "yes"},   {FieldKind::Time, "10:00"},
    };
    // Each text must throw when it is appended: 99999999999 is above 2147483647, a DateTime needs
    // a time, a Time needs seconds and a Float takes no decimal comma.
    for (const auto& [kind, text] : cases) {
        auto column = pg::makeColumn("c", kind);
        EXPECT_THROW(appendText(*column, text), pg::DbError) << text;
    }
}

TEST(ValueColumn, TakesProgramValuesAsNullWhenEmpty) {
    pg::Table table;
    table.addColumn(pg::makeColumn("text", FieldKind::WideString));
    table.addColumn(pg::makeColumn("amount", FieldKind::Float));
    table.addColumn(pg::makeColumn("day", FieldKind::Date));
    table.appendRow();

    // An empty QString is a value in a text column, and a numeric string is parsed into the float
    // column.
    table.setValue(0, 0, QString(""));
    table.setValue(0, 1, QString("2.5"));
    table.setValue(0, 2, QDate(2024, 5, 6));
    EXPECT_FALSE(table.column(0).isNull(0));
    EXPECT_EQ(table.column(1).asFloat(0), 2.5);
    EXPECT_EQ(table.column(2).value(0), QDate(2024, 5, 6));

    // A null QString, an empty string for a float and an invalid QDate all store NULL.
    table.setValue(0, 0, QString());
    table.setValue(0, 1, QString(""));
    table.setValue(0, 2, QDate());
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(table.column(c).isNull(0)) << c;

    // Text that does not parse as a number throws instead of storing NULL.
    EXPECT_THROW(table.setValue(0, 1, QString("abc")), wt::Error);
}

}  // namespace

// What is computed from a table tells by its generation whether the table
// still holds the rows it was computed from.
TEST(Table, EveryChangeAndEveryReplacementGivesANewGeneration) {
    pg::Table table;
    std::vector<std::uint64_t> seen{table.generation()};
    // Each change must give a generation that no earlier state had, not just one that differs from
    // the last.
    const auto changed = [&](const char* what) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), table.generation()), 0) << what;
        seen.push_back(table.generation());
    };
    table.addColumn(pg::makeColumn("n", FieldKind::Integer));
    changed("a column added");
    table.appendRow();
    changed("a row appended");
    table.setValue(0, 0, 7);
    changed("a value set");
    table.insertRow(0);
    changed("a row inserted");
    table.removeRow(1);
    changed("a row removed");
    appendText(table.mutableColumn(0), "8");
    changed("a column written");
    pg::Table other;
    // The other table's generation is recorded before the move, so the table after the move must
    // show yet another one.
    seen.push_back(other.generation());
    table = std::move(other);
    changed("replaced by another table");
    table = pg::Table();
    changed("replaced by an empty table");
}

namespace {

// A result of one row as single-row mode hands it over, made in memory.
struct OneRow {
    // Builds a result without a connection, in the status that single-row mode gives. Each column
    // is described in text format with typlen and typmod -1, and PQsetvalue copies each value into
    // the result.
    OneRow(const std::vector<std::pair<const char*, unsigned int>>& columns,
           const std::vector<const char*>& values)
        : result(PQmakeEmptyPGresult(nullptr, PGRES_SINGLE_TUPLE)) {
        std::vector<PGresAttDesc> descriptions;
        for (const auto& [name, type] : columns)
            descriptions.push_back({const_cast<char*>(name), 0, 0, 0, type, -1, -1});
        PQsetResultAttrs(result.get(), int(descriptions.size()), descriptions.data());
        for (int field = 0; field < int(values.size()); ++field)
            PQsetvalue(result.get(), 0, field, const_cast<char*>(values[size_t(field)]),
                       int(std::strlen(values[size_t(field)])));
    }
    pg::Result result;
};

// A value that cannot be read ends the fetch naming its row and column, so
// that it can be found; what the server holds otherwise is read whole.
TEST(TableBuilder, AValueThatCannotBeReadIsNamedByItsRowAndColumn) {
    constexpr unsigned int text = 25, date = 1082, numeric = 1700;
    const std::vector<std::pair<const char*, unsigned int>> columns = {
        {"nr_doc", text}, {"data_doc", date}, {"val_mon", numeric}};
    const pg::FieldDefs none;
    // With no declared fields, the builder takes every column of the result.
    pg::TableBuilder builder("dsTest", none);
    const std::vector<std::vector<const char*>> rows = {
        {"A1", "infinity", "9999999999999999.99"},
        {"A2", "4714-11-24 BC", "NaN"},
        {"A3", "2024-13-45", "1"},
    };
    // Each row arrives as a result of its own; the builder binds to the first result and only
    // appends after that.
    for (size_t row = 0; row < rows.size(); ++row) {
        const OneRow one(columns, rows[row]);
        if (!builder.isBound()) builder.bind(one.result.get());
        // The first two rows hold edge values that must be accepted; only the third, with month
        // 13, is expected to throw.
        if (row + 1 < rows.size()) {
            builder.appendRow(one.result.get());
            continue;
        }
        try {
            builder.appendRow(one.result.get());
            ADD_FAILURE() << "the month 13 was read";
        } catch (const pg::DbError& error) {
            // The message counts rows from 1, so index 2 is row 3.
            EXPECT_EQ(error.message(),
                      "Cannot read row 3, column data_doc: '2024-13-45' is not a valid date value");
        }
    }
}

}  // namespace
