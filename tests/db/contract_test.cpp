// What the client's queries need of the databases: the client's own query
// objects open, as the role vek over SSL, and bind every declared column by
// name and kind. And what the demo company promises to show.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/u_dmCon.h"
#include "login/u_fLogin.h"
#include "pg/query.h"
#include "reports/aging/agingqueries.h"
#include "scratch.h"
#include "tests/support/testcluster.h"

namespace dbtest {
namespace {

// Opens one of the client's own queries as the client does; a declared
// column that the result lacks, or of another kind, fails the open.
void expectOpensWithRows(pg::Query& query) {
    SCOPED_TRACE(query.name().toStdString());
    try {
        // A failed open raises wt::Error; its message becomes the test failure and the row count
        // isn't checked.
        query.open();
    } catch (const wt::Error& error) {
        ADD_FAILURE() << error.message().toStdString();
        return;
    }
    // Each query must return at least one row, so the data and parameters must match at least one
    // row.
    EXPECT_GE(query.rowCount(), 1);
}

// Points a connection at the test cluster's server on the local host, in the named database.
void pointAt(pg::Connection& connection, const std::string& database) {
    connection.setServer(QStringLiteral("127.0.0.1"));
    connection.setPort(testsupport::cluster().port);
    connection.setDatabase(QString::fromStdString(database));
}

class Contract : public ScratchCompany {
  protected:
    // dmCon refers to this fixture's TdmCon for the test; TearDown clears it before the scratch
    // database is dropped.
    void SetUp() override { dmCon = &con; }
    void TearDown() override {
        dmCon = nullptr;
        ScratchCompany::TearDown();
    }
    TdmCon con;
};

// The texts and declared columns are the ones the login, dmCon, the aging
// window and the currency picker run.
TEST_F(Contract, TheClientsCompanyQueriesOpenWithTheirDeclaredColumns) {
    // Demo rows are needed, since every query below must return rows.
    createCompany(true);
    pointAt(con.conVek, database());
    // The user, password and application name are the ones the demo rows check confirms exist.
    con.dsEmitent.setParam(QStringLiteral("pEmitent"), QStringLiteral("ana"));
    con.dsEmitent.setParam(QStringLiteral("pP"), QStringLiteral("ana123"));
    con.dsAplicatieMob.setParam(QStringLiteral("pAplicatieMob"), QStringLiteral("wtalvor"));
    pg::Query dataList(QStringLiteral("dsdata_list"), con.conVek, aging::dataListText(),
                       aging::dataListColumns());
    pg::Query report(QStringLiteral("dsview_rest_mon_com_ps_rl"), con.conVek, aging::reportText(),
                     aging::reportColumns());
    pg::Query currencies(QStringLiteral("dsMoneda"), con.conVek, aging::monedaText(),
                         aging::monedaColumns());
    // Each query is checked in turn; a failing open is reported and the rest still run.
    for (pg::Query* query : {&con.dsEmitent, &con.dsAplicatieMob, &dataList, &report, &currencies})
        expectOpensWithRows(*query);
}

TEST_F(Contract, TheLoginsDirectoryQueryOpensWithItsDeclaredColumns) {
    const std::string directory = "dbt_directory";
    // The login reads its company list from a separate directory database; its one row names the
    // demo company.
    testsupport::createDirectoryDatabase(QString::fromStdString(directory));
    Session::superuser(directory).exec(
        "insert into m_firma (nume_firma, ip, port, db_name, activ) "
        "values ('Demo Company', '127.0.0.1', 5432, 'vek_demo1', true)");
    pointAt(con.conVekMob, directory);
    {
        // The login form is scoped so it is gone before the connection closes.
        TfLogin login;
        login.dsVekMobil.setParam(QStringLiteral("pNumeFirma"), QStringLiteral("Demo Company"));
        expectOpensWithRows(login.dsVekMobil);
    }
    // PostgreSQL won't drop a database with open connections, so the connection is closed first.
    con.conVekMob.disconnect();
    testsupport::dropDatabase(QString::fromStdString(directory));
}

// The grid's columns follow the report's select list: its result columns come
// in the order of the declarations.
TEST_F(Contract, ReportQueryRunsUnchangedWithItsColumnsInOrder) {
    createCompany(true);
    // The report text runs directly as vek, outside pg::Query, so its raw result columns can be
    // compared with the declarations.
    const Result result = vek().exec(reportQueryText());
    EXPECT_GT(result.rows(), 0);
    const pg::FieldDefs declared = aging::reportColumns();
    // The counts must match before each column is compared by position.
    ASSERT_EQ(result.columns(), int(declared.size()));
    for (int i = 0; i < result.columns(); ++i) {
        const pg::FieldDef& def = declared[size_t(i)];
        EXPECT_EQ(result.name(i), def.name.toStdString()) << "column " << i + 1;
        // A column's type need only fall in the same group of kinds as its declaration, not be the
        // same kind.
        EXPECT_TRUE(pg::sameGroup(def.kind, pg::kindOfType(result.type(i))))
            << result.name(i) << " has type oid " << result.type(i);
    }
}

TEST_F(Contract, EveryReportRowHasItsOpenAmountInExactlyOneBucket) {
    createCompany(true);
    // Counts the report's rows, the rows whose nine buckets don't add up to rest_mon_com, and the
    // rows with a nonzero amount in other than exactly one bucket; a row with 100 only in
    // rest_mon_com_1_30 counts in neither of the last two.
    const Result result = vek().exec(
        "select count(*) as rows_in_report,"
        "       count(*) filter (where rest_mon_com_in_termen + rest_mon_com_1_30"
        "           + rest_mon_com_31_60 + rest_mon_com_61_90 + rest_mon_com_91_180"
        "           + rest_mon_com_181_270 + rest_mon_com_271_360 + rest_mon_com_361_720"
        "           + rest_mon_com_peste_720 <> rest_mon_com) as sums_off,"
        "       count(*) filter (where (rest_mon_com_in_termen <> 0)::int"
        "           + (rest_mon_com_1_30 <> 0)::int + (rest_mon_com_31_60 <> 0)::int"
        "           + (rest_mon_com_61_90 <> 0)::int + (rest_mon_com_91_180 <> 0)::int"
        "           + (rest_mon_com_181_270 <> 0)::int + (rest_mon_com_271_360 <> 0)::int"
        "           + (rest_mon_com_361_720 <> 0)::int + (rest_mon_com_peste_720 <> 0)::int"
        "           <> 1) as spread_over_several"
        " from " +
        reportRows());
    // The row count must be positive, or the two zeros below would prove nothing.
    EXPECT_GT(std::stoi(result.text(0, "rows_in_report")), 0);
    EXPECT_EQ(result.text(0, "sums_off"), "0");
    EXPECT_EQ(result.text(0, "spread_over_several"), "0");
}

// The demo is meant to show every case the report handles; a change to the
// demo rows that loses one of them shows here.
TEST_F(Contract, DemoCompanyShowsEveryCaseOfTheReport) {
    createCompany(true);
    // Each condition is a where clause over the report's rows; a count of zero names the case the
    // demo has lost.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"open amounts not yet due", "rest_mon_com_in_termen <> 0"},
        {"1-30 days overdue", "rest_mon_com_1_30 <> 0"},
        {"31-60 days overdue", "rest_mon_com_31_60 <> 0"},
        {"61-90 days overdue", "rest_mon_com_61_90 <> 0"},
        {"91-180 days overdue", "rest_mon_com_91_180 <> 0"},
        {"181-270 days overdue", "rest_mon_com_181_270 <> 0"},
        {"271-360 days overdue", "rest_mon_com_271_360 <> 0"},
        {"361-720 days overdue", "rest_mon_com_361_720 <> 0"},
        {"over 720 days overdue", "rest_mon_com_peste_720 <> 0"},
        {"a partner missing from the partner list", "an_ins_partener is null"},
        {"an unknown direction, shown as payable", "urm_incasare is null and rp = 'P'"},
        {"receivables", "rp = 'R'"},
        {"payables", "urm_incasare = false"},
        {"a negative open amount (advance)", "rest_mon_com < 0"},
        {"a partly paid document", "rest_mon_com <> val_mon"},
        {"the local currency", "moneda = 'LEI'"},
        {"euro", "moneda = 'EUR'"},
        {"dollars", "moneda = 'USD'"},
        {"the discontinued currency", "moneda = 'DEM'"},
    };
    const Session session = vek();
    for (const auto& [what, condition] : cases) {
        const Result result =
            session.exec("select count(*) from " + reportRows() + " where " + condition);
        EXPECT_NE(result.text(0, 0), "0") << "the demo report shows no " << what;
    }
    // These checks read the demo tables and the view directly rather than the report, as some
    // cases, such as fully paid documents, never appear in it.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"one parameter row", "select count(*) = 1 from data_list"},
        {"user ana with password ana123",
         "select count(*) = 1 from emitent where emitent = 'ana' and operator_parola = 'ana123'"},
        {"a discontinued user", "select count(*) > 0 from emitent where discontinued"},
        {"wTalvor enabled",
         "select count(*) = 1 from aplicatie_mob where lower(aplicatie_mob) = 'wtalvor' and activ"},
        {"a discontinued currency", "select count(*) > 0 from moneda where discontinued"},
        {"fully paid documents, left out of the report",
         "select count(*) > 0 from view_rest_mon_com_ps_rl where rest_mon_com = 0"},
    };
    // Each query yields one boolean, which PostgreSQL writes in text as "t" when true.
    for (const auto& [what, query] : rows)
        EXPECT_EQ(session.exec(query).text(0, 0), "t") << "the demo company lacks " << what;
}

}  // namespace
}  // namespace dbtest
