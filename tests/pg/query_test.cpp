/*
 * Runs queries as the user vek against a scratch table, sample, that holds one filled row and one
 * row of NULLs. The tests check how declared fields bind to the result's columns and how each
 * PostgreSQL type is read. They also check that parameters reach the server unchanged, and what
 * state a query and its connection are left in after a binding error, a refused parameter, a
 * server error or an empty result.
 */
#include "core/decimal.h"
#include "pgtest.h"

namespace {

using namespace pg;
using pgtest::errorOf;

class QueryTest : public pgtest::ScratchDatabase {
  protected:
    void SetUp() override {
        ScratchDatabase::SetUp();
        // The second insert gives only name, so every column of that row is NULL; the grant lets
        // vek read the table.
        exec(QStringLiteral(
            "create table sample (name varchar(100), code char(3), note text, amount numeric(18,2),"
            " ratio double precision, small real, big bigint, n integer, day date, at timestamp,"
            " at_tz timestamptz, tm time, flag boolean, id uuid, raw bytea, span interval);"
            "insert into sample values ('Ștefan', 'EU', 'long', 0.10, 0.2, 0.3, 5000000000, 7,"
            " '2024-02-29', '2024-02-29 13:14:15.5', '2024-02-29 13:14:15+02', '08:30', true,"
            " 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '\\x00ff', '1 day');"
            "insert into sample (name) values (null);"
            "grant all on sample to vek;"));
    }
};

struct Binding {
    FieldDefs declared;
    const char* error;  // "" when the open succeeds
};
// Names each instance by its expected error, or by "binds", so a failing case can be told apart in
// the output.
void PrintTo(const Binding& b, std::ostream* out) { *out << (*b.error ? b.error : "binds"); }

class DeclaredColumns : public QueryTest, public ::testing::WithParamInterface<Binding> {};

// The whole error text must match, and the query is open exactly when no error is expected. The
// connection stays up in every case, so a field that fails to bind does not drop the link.
TEST_P(DeclaredColumns, BindByNameAndGroup) {
    auto q = query(QStringLiteral("select * from sample"), GetParam().declared);
    EXPECT_EQ(errorOf([&] { q->open(); }), GetParam().error);
    EXPECT_EQ(q->isOpen(), QString(GetParam().error).isEmpty());
    EXPECT_TRUE(connection().isConnected());
}

// The first case declares all 16 columns and shows the kind each one accepts: uuid as String,
// interval as WideMemo, real as Single, timestamptz as OraTimeStamp and bigint as LargeInt. The
// mismatch cases show that a text declaration is refused for text and uuid columns, whose actual
// kinds are WideMemo and Guid.
INSTANTIATE_TEST_SUITE_P(
    Declarations, DeclaredColumns,
    ::testing::Values(
        Binding{{textField("name", 10),
                 textField("code", 3),
                 memoField("note"),
                 floatField("amount"),
                 floatField("ratio"),
                 dateField("day"),
                 dateTimeField("at"),
                 integerField("n"),
                 booleanField("flag"),
                 {"id", FieldKind::String},
                 {"raw", FieldKind::Blob},
                 {"span", FieldKind::WideMemo},
                 {"small", FieldKind::Single},
                 {"at_tz", FieldKind::OraTimeStamp},
                 {"tm", FieldKind::DateTime},
                 {"big", FieldKind::LargeInt}},
                ""},
        Binding{{textField("name", 100), textField("emitent", 100)},
                "dsTest: Field 'emitent' not found"},
        Binding{{integerField("big")},
                "dsTest: Type mismatch for field 'big', expecting: Integer actual: LargeInt"},
        Binding{{textField("note", 50)},
                "dsTest: Type mismatch for field 'note', expecting: WideString actual: WideMemo"},
        Binding{{textField("id", 36)},
                "dsTest: Type mismatch for field 'id', expecting: WideString actual: Guid"},
        Binding{{floatField("small")},
                "dsTest: Type mismatch for field 'small', expecting: Float actual: Single"},
        Binding{{dateField("at_tz")},
                "dsTest: Type mismatch for field 'at_tz', expecting: Date actual: TimeStamp"},
        // The first failure ends the open: only one column is named.
        Binding{{integerField("name"), textField("missing", 5)},
                "dsTest: Type mismatch for field 'name', expecting: Integer actual: WideString"}));

// The table puts name first, but only amount and name are kept, with amount first as declared.
// Name is declared 3 long, yet its six letters read whole.
TEST_F(QueryTest, HoldsOnlyTheDeclaredColumnsInDeclaredOrder) {
    auto q =
        query(QStringLiteral("select * from sample"), {floatField("amount"), textField("name", 3)});
    q->open();
    ASSERT_EQ(q->table().columnCount(), 2);
    EXPECT_EQ(q->table().column(0).name(), "amount");
    EXPECT_EQ(q->asText("name"), QString::fromUtf8("Ștefan"));  // a length never cuts
    EXPECT_EQ(errorOf([&] { q->value("note"); }), "dsTest: Field 'note' not found");
}

TEST_F(QueryTest, WithoutDeclarationsEveryColumnIsAvailable) {
    // Nulls last puts the filled row first, so row 0 holds the values below and row 1 the NULLs.
    auto q = query(QStringLiteral("select * from sample order by name nulls last"));
    q->open();
    EXPECT_EQ(q->table().columnCount(), 16);
    EXPECT_EQ(q->rowCount(), 2);
    // The char(3) column comes back padded to "EU ", and integer n reads as qint64. Bytea and
    // interval come back as the server's text. The timestamp reads as UTC, while at_tz's
    // 13:14:15+02 becomes 11:14:15 UTC.
    const std::pair<const char*, QVariant> values[] = {
        {"name", QString::fromUtf8("Ștefan")},
        {"code", QStringLiteral("EU ")},
        {"amount", QVariant::fromValue(wt::Decimal(10, 2))},  // a numeric(18,2): exactly
        {"ratio", 0.2},
        {"small", 0.3},
        {"big", qint64(5000000000)},
        {"n", qint64(7)},
        {"day", QDate(2024, 2, 29)},
        {"at", QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 500), Qt::UTC)},
        {"at_tz", QDateTime(QDate(2024, 2, 29), QTime(11, 14, 15), Qt::UTC)},
        {"tm", QTime(8, 30)},
        {"flag", true},
        {"id", QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")},
        {"raw", QStringLiteral("\\x00ff")},
        {"span", QStringLiteral("1 day")},
    };
    for (const auto& [column, value] : values) EXPECT_EQ(q->value(column), value) << column;
    q->setCurrentRow(1);
    for (const auto& [column, value] : values) EXPECT_TRUE(q->isNull(column)) << column;
}

// A numeric read into a float field must equal the double that a C++ literal of the same digits
// gives, even with 18 digits. The float8 sum must also come back as 0.1 + 0.2, not as 0.3.
TEST_F(QueryTest, NumericBindsAsTheNearestDoubleOfEachDecimal) {
    auto q = query(QStringLiteral("select 0.1::numeric(18,2) as a, 0.2::numeric(18,2) as b,"
                                  " 1234567890123456.78::numeric(18,2) as c,"
                                  " 0.1::float8 + 0.2::float8 as d"),
                   {floatField("a"), floatField("b"), floatField("c"), floatField("d")});
    q->open();
    EXPECT_EQ(q->asFloat("a"), 0.1);
    EXPECT_EQ(q->asFloat("b"), 0.2);
    EXPECT_EQ(q->asFloat("c"), 1234567890123456.78);
    EXPECT_EQ(q->asFloat("d"), 0.1 + 0.2);
}

TEST_F(QueryTest, SendsParametersUnchanged) {
    // Text that looks like quoting, escapes, LIKE wildcards or other parameter markers must come
    // back as given, and so must characters outside the Basic Multilingual Plane.
    const QString values[] = {
        QString::fromUtf8("Ștefan' OR '1'='1 \\ %_ \n\t\"x\" $1 :pB"),
        QString(),
        QStringLiteral(" "),
        QString::fromUtf8("日本語 ✓ 😀"),
    };
    for (const QString& value : values) {
        auto q = query(QStringLiteral("select :pA as a, length(:pA) as n"));
        q->setParam(QStringLiteral("pA"), value);
        q->open();
        EXPECT_EQ(q->asText("a"), value);
        // The server's length counts code points, hence the UTF-32 size: the emoji is one code
        // point but two UTF-16 units. For QString() the expected count is 0.
        EXPECT_EQ(q->asInteger("n"), value.toStdU32String().size());
    }
}

TEST_F(QueryTest, RefusesParametersItCannotSendAsGiven) {
    auto q = query(QStringLiteral("select :pA, :pB"));
    EXPECT_EQ(errorOf([&] { q->setParam(QStringLiteral("pC"), "x"); }),
              "dsTest: Parameter 'pC' not found");
    // Names match without regard to case: PA sets pA, so open then complains only of pB.
    q->setParam(QStringLiteral("PA"), QStringLiteral("x"));
    EXPECT_EQ(errorOf([&] { q->open(); }), "dsTest: no value given for parameter 'pB'");
    // Open refuses a value that holds a NUL. The query stays closed, and no link is left open.
    q->setParam(QStringLiteral("pB"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    EXPECT_TRUE(errorOf([&] { q->open(); }).contains("NUL character"));
    EXPECT_FALSE(q->isOpen());
    EXPECT_FALSE(connection().isConnected());
}

TEST_F(QueryTest, AServerErrorLeavesTheQueryClosedAndTheConnectionUsable) {
    auto q = query(QStringLiteral("select * from no_such_table"));
    // The server's message comes through without the query's name in front, and the link still
    // answers afterwards.
    EXPECT_EQ(errorOf([&] { q->open(); }), "relation \"no_such_table\" does not exist");
    EXPECT_FALSE(q->isOpen());
    EXPECT_EQ(vekScalar(QStringLiteral("select 2")), "2");
}

TEST_F(QueryTest, AFailedReadOfTheLaterRowsLeavesTheQueryClosed) {
    // At g = 1 the row is 1 / 1, and at g = 2 the query divides by zero, so the error arrives
    // after a row was read; open fails and keeps no rows.
    auto q = query(QStringLiteral("select 1 / (2 - g) as x from generate_series(1, 3) g"));
    EXPECT_EQ(errorOf([&] { q->open(); }), "division by zero");
    EXPECT_FALSE(q->isOpen());
    EXPECT_EQ(q->rowCount(), 0);
}

TEST_F(QueryTest, ReadsOfAnEmptyResultAreNullAndCloseKeepsTheConnection) {
    // With no rows there is no current row (-1), a read gives empty text and NULL, and close
    // leaves the connection up.
    auto q = query(QStringLiteral("select * from sample where false"), {textField("name", 5)});
    q->open();
    EXPECT_TRUE(q->isEmpty());
    EXPECT_EQ(q->currentRow(), -1);
    EXPECT_EQ(q->asText("name"), "");
    EXPECT_TRUE(q->isNull("name"));
    q->close();
    EXPECT_FALSE(q->isOpen());
    EXPECT_TRUE(connection().isConnected());
}

}  // namespace
