// Transactions: saved only when committed, nested ones undo their own work
// only, a read-only snapshot sees one state, and work on a link that was lost
// is never reported saved.
#include "pg/transaction.h"

#include "pg/fetch.h"
#include "pgtest.h"

namespace {

using pgtest::errorOf;

class TransactionTest : public pgtest::ScratchDatabase {
  protected:
    void SetUp() override {
        ScratchDatabase::SetUp();
        exec(QStringLiteral(
            "create table saved (n integer check (n > 0)); grant all on saved to vek"));
    }
    void save(int n) {
        pg::execute(connection(), "insert into saved values ($1)", {QByteArray::number(n)});
    }
    QString saved() const {
        return scalar(
            QStringLiteral("select coalesce(string_agg(n::text, ' ' order by n), '') from saved"));
    }
};

TEST_F(TransactionTest, WorkIsSavedWhenCommittedAndUndoneOtherwise) {
    {
        pg::Transaction undone(connection());
        save(1);
        EXPECT_EQ(saved(), "");  // not seen by others before the commit
    }
    {
        pg::Transaction committed(connection());
        save(2);
        committed.commit();
    }
    EXPECT_EQ(saved(), "2");
}

TEST_F(TransactionTest, ANestedTransactionCommitsOrUndoesItsOwnWorkOnly) {
    pg::Transaction outer(connection());
    save(1);
    {
        pg::Transaction undone(connection());
        save(2);
    }
    {
        pg::Transaction committed(connection());
        save(3);
        committed.commit();
    }
    outer.commit();
    EXPECT_EQ(saved(), "1 3");
}

// What one statement read, the next one sees again, whatever others commit
// meanwhile; and nothing is written under it.
TEST_F(TransactionTest, ARepeatableReadOnlyTransactionSeesOneSnapshotAndWritesNothing) {
    save(1);
    pg::Transaction snapshot(connection(), pg::Isolation::RepeatableReadOnly);
    const auto count = [&] {
        const pg::Result result = pg::execute(connection(), "select count(*) from saved", {});
        return pg::resultText(result.get(), 0, 0);
    };
    EXPECT_EQ(count(), "1");
    exec(QStringLiteral("insert into saved values (2)"));
    EXPECT_EQ(count(), "1");
    EXPECT_TRUE(errorOf([&] { save(3); }).contains(QStringLiteral("read-only transaction")));
}

TEST_F(TransactionTest, WorkThatAnErrorUndidIsNeverReportedSaved) {
    pg::Transaction transaction(connection());
    save(1);
    EXPECT_FALSE(errorOf([&] { save(-1); }).isEmpty());  // an error its caller let pass
    EXPECT_TRUE(
        errorOf([&] { transaction.commit(); }).endsWith(QStringLiteral("it was not saved")));
    EXPECT_EQ(saved(), "");
}

TEST_F(TransactionTest, WorkOnALostLinkIsNeverReportedSaved) {
    pg::Transaction transaction(connection());
    save(1);
    exec(
        QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                       "where usename = 'vek' and datname = current_database()"));
    EXPECT_FALSE(errorOf([&] { save(2); }).isEmpty());
    EXPECT_EQ(errorOf([&] { transaction.commit(); }),
              "The connection to the database was lost; the work was not saved");
    save(3);  // on a new link, outside the lost transaction
    EXPECT_EQ(saved(), "3");
}

}  // namespace
