/*
 * Sets up and removes the company database each ScratchCompany test owns, and gives the aging
 * report's query text whole and as a subquery over its rows.
 */
#include "scratch.h"

#include <QString>
#include <algorithm>
#include <cctype>

#include "reports/aging/agingqueries.h"
#include "tests/support/testcluster.h"

namespace dbtest {

void ScratchCompany::createCompany(bool withDemoData) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("dbt_") + test->test_suite_name() + "_" + test->name();
    // Characters other than ASCII letters and digits become '_' and letters are lowercased, so
    // suite "Contract" and a test "DemoCompany" give "dbt_contract_democompany".
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::isalnum(c) ? char(std::tolower(c)) : '_'; });
    // 63 bytes is PostgreSQL's longest identifier; longer names are cut here rather than by the
    // server.
    database_ = name.substr(0, 63);
    testsupport::createCompanyDatabase(QString::fromStdString(database_), withDemoData);
}

void ScratchCompany::TearDown() {
    // Nothing is dropped for a test that never called createCompany.
    if (!database_.empty()) testsupport::dropDatabase(QString::fromStdString(database_));
}

std::string reportQueryText() { return aging::reportText().join(u'\n').toStdString(); }

std::string reportRows() {
    // Appended in place: GCC 12 warns falsely (-Wrestrict) on "(" + std::string&&.
    const std::string text = reportQueryText();
    std::string rows = "(";
    // Copies up to the last line break, so the text's final line is left out of the subquery; with
    // no line break rfind gives npos and the whole text is copied.
    rows.append(text, 0, text.rfind('\n'));
    return rows + ") report";
}

}  // namespace dbtest
