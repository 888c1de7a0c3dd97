// The aging window's defaults and its Search: the checks of the parameters,
// what reaches the parameter table and what the report query returns.
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include "agingfixture.h"
#include "reports/aging/buttonedit.h"
#include "reports/aging/dateedit.h"
#include "reports/aging/u_fAccountsPayableReceivableAging.h"

using namespace Qt::Literals::StringLiterals;

namespace agingtest {
namespace {

// Both helpers reach the global window, so the state of the report and its editors carries from
// one call to the next within a test.
TfAccountsPayableReceivableAging& window() { return *fAccountsPayableReceivableAging; }
pg::Query& report() { return window().dsview_rest_mon_com_ps_rl; }

// Sets a default locale for one test and puts the previous one back.
class LocaleScope {
  public:
    // previous_ is built from the default locale before setDefault replaces it. The destructor
    // puts that locale back when the scope ends.
    explicit LocaleScope(const QLocale& locale) : previous_(QLocale()) {
        QLocale::setDefault(locale);
    }
    ~LocaleScope() { QLocale::setDefault(previous_); }

  private:
    QLocale previous_;
};

// Point decimals and comma thousands separators.
const QLocale pointLocale(QLocale::English, QLocale::UnitedStates);
// Comma decimals and point thousands separators, as the refusal message with "0,01" and
// "10.000.000…" shows.
const QLocale commaLocale(QLocale::Romanian, QLocale::Romania);

// The report row of a document number; fails the test when it is not there.
int reportRow(const QString& nrDoc) {
    // Moves the report's current row while it scans and stops at the first match. On a miss it
    // records a non-fatal failure and returns -1.
    for (int row = 0; row < report().rowCount(); ++row) {
        report().setCurrentRow(row);
        if (report().asText(u"nr_doc"_s) == nrDoc) return row;
    }
    ADD_FAILURE() << "no report row for " << nrDoc.toStdString();
    return -1;
}

// Reads the value through the current row that reportRow set, so the two calls must stay in this
// order.
QVariant reportValue(const QString& nrDoc, const QString& column) {
    report().setCurrentRow(reportRow(nrDoc));
    return report().value(column);
}

// Lists the document numbers in report order, so tests that compare the list also check the order.
// The current row ends on the last row.
QStringList reportDocuments() {
    QStringList documents;
    for (int row = 0; row < report().rowCount(); ++row) {
        report().setCurrentRow(row);
        documents << report().asText(u"nr_doc"_s);
    }
    return documents;
}

// An invalid date empties the editor as the user does: all of it selected,
// then Delete.
void setOrErase(aging::DateEdit& editor, const QDate& date) {
    // A valid placeholder date is set first so the editor has text to select and erase. For an
    // invalid date, 2024-06-01 is written and then deleted.
    editor.setValue(date.isValid() ? date : QDate(2024, 6, 1));
    if (date.isValid()) return;
    editor.setFocus();
    editor.selectAll();
    QTest::keyClick(&editor, Qt::Key_Delete);
    EXPECT_TRUE(editor.isEmpty());
}

using SearchTest = AgingTest;

// The 2024-07-01 case is one where the first day and today are the same date.
TEST_F(SearchTest, EveryShowResetsTheParametersToTheMonthSoFar) {
    struct Case {
        QDate today;
        QDate firstDay;
    };
    const Case cases[] = {
        {{2024, 6, 15}, {2024, 6, 1}},
        {{2024, 7, 1}, {2024, 7, 1}},
        {{2024, 12, 31}, {2024, 12, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        // These values are changed before close, so only show can bring back the defaults that the
        // checks expect.
        window().cxButtonEditCurrency->setText(u"EUR"_s);
        window().EditExchange->setText(u"4.9"_s);
        window().cxDateEdit1->clear();
        window().close();
        // The clock is set before show, and show reads it to build the defaults.
        window().setClock([&] { return c.today; });
        window().show();
        EXPECT_EQ(window().cxDateEdit1->value(), c.firstDay);
        EXPECT_EQ(window().cxDateEdit2->value(), c.today);
        EXPECT_EQ(window().cxButtonEditCurrency->text(), u"Lei"_s);
        EXPECT_EQ(window().EditExchange->text(), u"1"_s);
    }
}

TEST_F(SearchTest, RefusedParametersStopBeforeTheDatabase) {
    struct Case {
        QString currency;
        QString rate;
        QLocale locale;
        QString information;  // the refusal, or empty
        QString error;        // the conversion error, or empty
    };
    // The refusal messages are shown as information; a rate that cannot be parsed is shown as an
    // error instead.
    const QString noCurrency = u"Completati moneda de referinta !"_s;
    const QString noRate = u"Completati cursul de referinta pozitiv !"_s;
    // Rates the report's numeric(18,2) shows as 0.00, or overflows with.
    const QString outOfRange =
        u"Completati un curs de referinta de cel putin 0.01 si sub 10,000,000,000,000,000 !"_s;
    // 9999999999999999.99 parses as the double 1e16, so it is refused along with 1e16. An empty
    // currency is reported before an invalid rate, as the "abc" case shows. "1.5" does not parse
    // with comma decimals.
    const Case cases[] = {
        {u"Lei"_s, u"1e-13"_s, pointLocale, outOfRange, {}},
        {u"Lei"_s, u"0.009"_s, pointLocale, outOfRange, {}},
        {u"Lei"_s, u"1e16"_s, pointLocale, outOfRange, {}},
        {u"Lei"_s, u"9999999999999999.99"_s, pointLocale, outOfRange, {}},
        {u"Lei"_s,
         u"0,001"_s,
         commaLocale,
         u"Completati un curs de referinta de cel putin 0,01 si sub 10.000.000.000.000.000 !"_s,
         {}},
        {u""_s, u"1"_s, pointLocale, noCurrency, {}},
        {u""_s, u"abc"_s, pointLocale, noCurrency, {}},
        {u"Lei"_s, u"0"_s, pointLocale, noRate, {}},
        {u"Lei"_s, u"-2"_s, pointLocale, noRate, {}},
        {u"Lei"_s, u""_s, pointLocale, noRate, {}},
        {u"Lei"_s, u"abc"_s, pointLocale, {}, u"'abc' is not a valid floating point value."_s},
        {u"Lei"_s, u"1.5"_s, commaLocale, {}, u"'1.5' is not a valid floating point value."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.currency + u" / "_s + c.rate).toStdString());
        // The scope sits inside the loop body, so each case restores the default locale before the
        // next case sets its own.
        const LocaleScope locale(c.locale);
        dialogs.informations.clear();
        dialogs.errors.clear();
        window().cxButtonEditCurrency->setText(c.currency);
        window().EditExchange->setText(c.rate);
        search();
        EXPECT_EQ(dialogs.informations,
                  c.information.isEmpty() ? QStringList() : QStringList{c.information});
        EXPECT_EQ(dialogs.errors, c.error.isEmpty() ? QStringList() : QStringList{c.error});
        // No refusal leaves an override cursor behind.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(report().isOpen());
    }
    // The parameter table still holds its starting values, so no refused Search wrote to it.
    EXPECT_EQ(scalar(u"select moneda_raportare || ' ' || curs_raportare from data_list"_s),
              u"USD 3"_s);
}

TEST_F(SearchTest, AcceptedParametersAreStoredAsTheReportShowsThem) {
    struct Case {
        QString currency;
        QString rate;
        QLocale locale;
        QString stored;  // moneda_raportare and curs_raportare as the table holds them
    };
    // The currency keeps at most three characters, counted as code points: the emoji counts once,
    // giving "E💶U". Blank currencies are kept. Spaces around the rate are trimmed. The largest
    // accepted rate prints as 9.999999999999998e+15.
    const Case cases[] = {
        {u"   "_s, u"1"_s, pointLocale, u"[   ] 1"_s},
        {u"EURO"_s, u"1"_s, pointLocale, u"[EUR] 1"_s},
        {u"E\U0001F4B6UR"_s, u"1"_s, pointLocale, u"[E\U0001F4B6U] 1"_s},
        {u"Lei"_s, u" 2 "_s, pointLocale, u"[Lei] 2"_s},
        {u"Lei"_s, u"1,5"_s, commaLocale, u"[Lei] 1.5"_s},
        {u"Lei"_s, u"1.5"_s, pointLocale, u"[Lei] 1.5"_s},
        // The ends of the range the report holds: its rows convert.
        {u"Lei"_s, u"0.01"_s, pointLocale, u"[Lei] 0.01"_s},
        {u"Lei"_s, u"9999999999999998"_s, pointLocale, u"[Lei] 9.999999999999998e+15"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.currency + u" / "_s + c.rate).toStdString());
        const LocaleScope locale(c.locale);
        window().cxButtonEditCurrency->setText(c.currency);
        window().EditExchange->setText(c.rate);
        searchAtFixtureDay();
        EXPECT_EQ(dialogs.errors, QStringList());
        EXPECT_EQ(
            scalar(
                u"select '[' || moneda_raportare || '] ' || curs_raportare::float8 from data_list"_s),
            c.stored);
        ASSERT_TRUE(report().isOpen());
        // The text between the brackets is the stored currency: "[EUR] 1" has "]" at index 4, and
        // mid(1, 3) gives "EUR".
        EXPECT_EQ(reportValue(u"A1"_s, u"moneda_raportare"_s).toString(),
                  c.stored.mid(1, c.stored.indexOf(u']') - 1));
    }
}

TEST_F(SearchTest, OnlyTheFourParametersChangeInTheParameterRow) {
    struct Case {
        QDate issuedUntil;
        QDate paidUntil;
        QString stored;
    };
    // The four other date columns as the fixture holds them; a Search must leave them unchanged.
    const QString others = u"2024-01-01 2024-02-01 2023-01-01 2023-12-31"_s;
    const Case cases[] = {
        // The dates are not compared with each other.
        {{2024, 6, 15}, {2024, 6, 10}, u"2024-06-15 2024-06-10"_s},
        {{}, {}, u"null null"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        setOrErase(*window().cxDateEdit1, c.issuedUntil);
        setOrErase(*window().cxDateEdit2, c.paidUntil);
        // search() runs with the dates set above; searchAtFixtureDay would overwrite them.
        search();
        EXPECT_EQ(dialogs.errors, QStringList());
        EXPECT_EQ(
            scalar(u"select concat_ws(' ', data_incep, data_incep_f, data_incep_bal, data_sf_bal) "
                   "from data_list"_s),
            others);
        EXPECT_EQ(scalar(u"select coalesce(data_sf::text, 'null') || ' ' || "
                         "coalesce(data_sf_f::text, 'null') from data_list"_s),
                  c.stored);
    }
}

TEST_F(SearchTest, ReportHoldsTheOpenDocumentsInPartnerOrder) {
    searchAtFixtureDay();
    ASSERT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A2 is paid in full; B1, an advance, is negative and stays.
    EXPECT_EQ(reportDocuments(), (QStringList{u"A1"_s, u"B1"_s, u"G1"_s}));
    EXPECT_EQ(reportValue(u"B1"_s, u"rest_mon_com"_s).toDouble(), -250);
    EXPECT_EQ(reportValue(u"A1"_s, u"rp"_s).toString(), u"R"_s);
    EXPECT_EQ(reportValue(u"B1"_s, u"rp"_s).toString(), u"P"_s);
    EXPECT_EQ(reportValue(u"G1"_s, u"rp"_s).toString(), u"P"_s);
    EXPECT_EQ(reportValue(u"A1"_s, u"an_ins_partener"_s).toDouble(), 2019);
    EXPECT_EQ(reportValue(u"B1"_s, u"da_nu_persoana_juridica"_s), QVariant(false));
    // Gama SA is no longer a partner: its document stays, without partner data.
    EXPECT_TRUE(reportValue(u"G1"_s, u"an_ins_partener"_s).isNull());
    EXPECT_TRUE(reportValue(u"G1"_s, u"da_nu_persoana_juridica"_s).isNull());
    // A1's open 600 of its 1000 falls in the 1-30 bucket.
    EXPECT_EQ(reportValue(u"A1"_s, u"rest_mon_com_1_30"_s).toDouble(), 600);
    // 200 EUR × 4.9 = 980 LEI.
    EXPECT_EQ(reportValue(u"G1"_s, u"val_mon_lei"_s).toDouble(), 980);
    EXPECT_EQ(reportValue(u"G1"_s, u"judet"_s).toString(), QString());
    EXPECT_EQ(reportValue(u"A1"_s, u"judet"_s).toString(), u"Cluj"_s);
    EXPECT_EQ(reportValue(u"A1"_s, u"luna_doc"_s).toString(), u"5"_s);
}

// G1: 200 EUR, revalued at 4.95 on the day and 5.00 at the month's end.
TEST_F(SearchTest, ReportingCurrencyAmountsDivideByTheRateAsTyped) {
    // With a typed rate of 4.9735, the shown rate rounds to 4.97, but the amounts use the typed
    // value: 990 / 4.9735 = 199.05 and 1000 / 4.9735 = 201.07. Dividing by 4.97 would give 199.20
    // instead.
    struct Case {
        QString rate;
        double shownRate;
        double total;   // 200 * 4.95 / rate
        double bucket;  // 200 * 5.00 / rate
    };
    const Case cases[] = {
        {u"1"_s, 1, 990, 1000},
        {u"4.9735"_s, 4.97, 199.05, 201.07},
    };
    const LocaleScope locale(pointLocale);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate.toStdString());
        window().EditExchange->setText(c.rate);
        searchAtFixtureDay();
        ASSERT_TRUE(report().isOpen());
        EXPECT_EQ(reportValue(u"G1"_s, u"curs_raportare"_s).toDouble(), c.shownRate);
        EXPECT_EQ(reportValue(u"G1"_s, u"rest_mon_com_mon_raportare"_s).toDouble(), c.total);
        EXPECT_EQ(reportValue(u"G1"_s, u"rest_mon_com_31_60_mon_raportare"_s).toDouble(), c.bucket);
        // The revaluation uses the month-end rate, 200 × 5.00 = 1000, whatever the reporting rate
        // is.
        EXPECT_EQ(reportValue(u"G1"_s, u"rest_mon_com_reev_lei"_s).toDouble(), 1000);
        EXPECT_EQ(reportValue(u"G1"_s, u"curs_reevaluare"_s).toDouble(), 5);
    }
}

TEST_F(SearchTest, EachParameterRowRepeatsEveryDocument) {
    // A second parameter row, which the Search must leave untouched.
    exec(
        u"insert into data_list (data_incep, moneda_raportare, curs_raportare) "
        "values ('2024-01-01', 'RON', 2)"_s);
    searchAtFixtureDay();
    ASSERT_TRUE(report().isOpen());
    // Each of the three documents appears once for each of the two parameter rows.
    EXPECT_EQ(reportDocuments(),
              (QStringList{u"A1"_s, u"A1"_s, u"B1"_s, u"B1"_s, u"G1"_s, u"G1"_s}));
    // Lei comes from the Search's defaults written to the first row. RON stays, so the Search
    // updated only one row.
    EXPECT_EQ(scalar(u"select string_agg(moneda_raportare, ' ' order by moneda_raportare) "
                     "from data_list"_s),
              u"Lei RON"_s);
}

// The second attempt shows that the first refusal left behind neither an inserted row nor a
// changed report.
TEST_F(SearchTest, EmptyParameterTableRefusesEverySearchAndKeepsTheLastReport) {
    searchAtFixtureDay();
    ASSERT_EQ(report().rowCount(), 3);
    exec(u"delete from data_list"_s);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        dialogs.errors.clear();
        searchAtFixtureDay();
        EXPECT_EQ(dialogs.errors, QStringList{u"Field 'data_incep' must have a value."_s});
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The report from the earlier Search stays as it was, with its three rows.
        EXPECT_EQ(report().rowCount(), 3);
        EXPECT_EQ(scalar(u"select count(*) from data_list"_s), u"0"_s);
    }
}

TEST_F(SearchTest, SearchWorksAgainOnceTheEmptyParameterTableHasARow) {
    exec(u"delete from data_list"_s);
    searchAtFixtureDay();
    EXPECT_EQ(dialogs.errors, QStringList{u"Field 'data_incep' must have a value."_s});
    // A row holding only data_incep is enough. The Search fills data_sf and the currency, as the
    // count of 1 shows.
    exec(u"insert into data_list (data_incep) values ('2024-01-01')"_s);
    dialogs.errors.clear();
    searchAtFixtureDay();
    EXPECT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(report().rowCount(), 3);
    EXPECT_EQ(scalar(u"select count(*) || ' ' || data_sf || ' ' || moneda_raportare "
                     u"from data_list group by data_sf, moneda_raportare"_s),
              u"1 2024-06-15 Lei"_s);
}

TEST_F(SearchTest, FailingReportLeavesItClosedAndTheParametersSaved) {
    searchAtFixtureDay();
    ASSERT_TRUE(report().isOpen());
    // Dropping the view makes the report query fail after the parameters have been saved.
    exec(u"drop view view_rest_mon_com_ps_rl"_s);
    window().cxButtonEditCurrency->setText(u"EUR"_s);
    searchAtFixtureDay();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(u"view_rest_mon_com_ps_rl"_s))
        << dialogs.errors[0].toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(report().isOpen());
    // EUR was stored even though the report failed, so the save comes before the query.
    EXPECT_EQ(scalar(u"select moneda_raportare from data_list"_s), u"EUR"_s);
}

TEST_F(SearchTest, ClosingDropsTheReportAndShowingRestoresTheDefaults) {
    window().cxButtonEditCurrency->setText(u"EUR"_s);
    searchAtFixtureDay();
    ASSERT_TRUE(report().isOpen());
    window().close();
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(report().isOpen());
    window().show();
    EXPECT_FALSE(report().isOpen());
    EXPECT_EQ(window().cxButtonEditCurrency->text(), u"Lei"_s);
    // The first day of the fixture month, computed again on show.
    EXPECT_EQ(window().cxDateEdit1->value(), QDate(2024, 6, 1));
}

class DemoSearchTest : public AgingTest {
  protected:
    // Runs against the demo data set instead of the default fixture.
    DemoSearchTest() : AgingTest(Data::Demo) {}
};

TEST_F(DemoSearchTest, ReportRunsOverTheDemoCompanyWithEveryDeclaredColumn) {
    // The real clock, applied through close and show, so the defaults cover the current month of
    // the demo company.
    window().setClock([] { return QDate::currentDate(); });
    window().close();
    window().show();
    search();
    ASSERT_EQ(dialogs.errors, QStringList());
    ASSERT_TRUE(report().isOpen());
    EXPECT_GT(report().rowCount(), 0);
    const pg::Table& rows = report().table();
    // Equal counts plus every declared name being found means the result holds the declared
    // columns and no others.
    ASSERT_EQ(rows.columnCount(), int(report().declared().size()));
    for (const pg::FieldDef& column : report().declared())
        EXPECT_GE(rows.indexOf(column.name), 0) << column.name.toStdString();
}

}  // namespace
}  // namespace agingtest
