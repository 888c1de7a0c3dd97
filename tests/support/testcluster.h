#pragma once
// The private PostgreSQL cluster that scripts/test starts: where it is, and
// scratch databases for tests. The superuser works over the Unix socket; the
// client's role "vek" comes in over TCP with SSL, as the client does.
#include <QString>
#include <QStringList>
#include <memory>

namespace testsupport {

struct Cluster {
    QString socketDir;  // WTALVOR_TEST_PGHOST
    int port = 0;       // WTALVOR_TEST_PGPORT
    QString password;   // WTALVOR_TEST_PASSWORD: the role vek's password
};
// Fails the test program when scripts/test did not set the cluster up.
const Cluster& cluster();

// Runs SQL as the superuser on a database of the cluster; raises on error.
void superuserExec(const QString& database, const QString& sql);
// The first column of the first row of a query, as text ("" for NULL).
QString superuserScalar(const QString& database, const QString& sql);
// Runs a file of SQL (path relative to the source tree, e.g. "db/company.sql").
void superuserExecFile(const QString& database, const QString& relativePath);

// Drops and creates an empty company database with the schema of
// db/company.sql; with demo data when asked. Returns its name.
QString createCompanyDatabase(const QString& name, bool withDemoData = false);
// Drops and creates a directory database with the schema of db/directory.sql.
QString createDirectoryDatabase(const QString& name);
void dropDatabase(const QString& name);

// Another client of a database, as the superuser: its statement is sent
// without waiting for the answer, so that it can meet this process's own
// session in the middle of its work.
class OtherSession {
  public:
    explicit OtherSession(const QString& database);
    ~OtherSession();
    OtherSession(const OtherSession&) = delete;
    OtherSession& operator=(const OtherSession&) = delete;

    // Sends the statement and returns once it has finished or waits for a
    // lock that another session holds; raises when it does neither in time.
    void start(const QString& sql);
    bool isWaitingForALock() const;
    // Waits for the statement's end; raises with the server's message when
    // it failed.
    void finish();

  private:
    struct Private;
    std::unique_ptr<Private> d_;
};

// A loopback port that nothing listens on now, for a server of a test's own.
int freeLoopbackPort();

// A path inside the source tree.
QString sourcePath(const QString& relativePath);

}  // namespace testsupport
