// The Searches of several users of one company at once, each on a connection
// of its own as each user's client holds it, through the client's own report
// session (the save, the snapshot, the report into the result storage):
//   wt_bench_users DB USERS RUNS
// prints one JSON object: a single user's Search times, then for each run of
// USERS users pressing Search at the same moment, every user's time, and
// whether every user got rows of their own parameters. The first of RUNS+1
// repetitions is the warm-up; it is reported as such.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/reportsession.h"
#include "core/errors.h"
#include "pg/query.h"
#include "reports/aging/reportsession.h"

namespace {

struct User {
    std::unique_ptr<pg::Connection> connection;
    std::unique_ptr<aging::ReportSession> session;
    aging::ReportParameters parameters;
    qint64 milliseconds = 0;
    QString failure;
};

// The dates the company's parameter row holds now, which its report is
// generated for; each user a currency and a rate of their own.
aging::ReportParameters parametersOf(const QString& database, int user) {
    pg::Connection connection(QStringLiteral("conVek"), bench::benchSettings(database));
    pg::Query row(QStringLiteral("dsdata_list"), connection,
                  {QStringLiteral("select data_sf, data_sf_f from data_list")});
    row.open();
    return {row.asDate(QStringLiteral("data_sf")), row.asDate(QStringLiteral("data_sf_f")),
            QStringLiteral("U%1").arg(user, 2, 10, QChar(u'0')), 1.0 + user / 10.0};
}

// Every row of a user's report was made with that user's parameters.
bool rowsAreTheirOwn(User& user) {
    pg::Query& rows = user.session->dsview_rest_mon_com_ps_rl;
    if (!rows.isOpen() || rows.rowCount() == 0) return false;
    const pg::Table& table = rows.table();
    const pg::Column& currency = table.column(table.indexOf(QStringLiteral("moneda_raportare")));
    for (int row = 0; row < table.rowCount(); ++row)
        if (currency.asText(row) != user.parameters.currency) return false;
    return user.session->shownParameters() == user.parameters;
}

// All users press Search at the same moment; each one's time runs to the
// end of their own Search.
QJsonObject searchAtOnce(std::vector<User>& users) {
    QEventLoop loop;
    QElapsedTimer clock;
    int ended = 0;
    std::vector<QMetaObject::Connection> watched;
    for (User& user : users) {
        watched.push_back(QObject::connect(user.session.get(), &aging::ReportSession::searchEnded,
                                           [&](std::exception_ptr failure) {
                                               user.milliseconds = clock.elapsed();
                                               user.failure.clear();
                                               try {
                                                   if (failure) std::rethrow_exception(failure);
                                               } catch (const wt::Error& error) {
                                                   user.failure = error.message();
                                               }
                                               if (++ended == int(users.size())) loop.quit();
                                           }));
    }
    clock.start();
    for (User& user : users) user.session->search(user.parameters);
    loop.exec();
    for (const QMetaObject::Connection& connection : watched) QObject::disconnect(connection);
    QJsonArray seconds;
    bool allOwn = true;
    QStringList failures;
    int rows = 0;
    for (User& user : users) {
        seconds.append(double(user.milliseconds) / 1000);
        if (!user.failure.isEmpty()) failures << user.failure;
        allOwn = allOwn && rowsAreTheirOwn(user);
        rows = user.session->dsview_rest_mon_com_ps_rl.rowCount();
    }
    return {{QStringLiteral("seconds"), seconds},
            {QStringLiteral("ownRows"), allOwn},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("failures"), QJsonArray::fromStringList(failures)}};
}

std::vector<User> usersOf(const QString& database, int count) {
    std::vector<User> users;
    users.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        User& user = users[size_t(i)];
        user.connection = std::make_unique<pg::Connection>(QStringLiteral("conVek"),
                                                           bench::benchSettings(database));
        user.connection->ensureConnected();  // the login's work, before the Search
        user.session = std::make_unique<aging::ReportSession>(*user.connection);
        user.parameters = parametersOf(database, i);
    }
    return users;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    if (args.size() != 3) {
        std::fputs("usage: wt_bench_users DB USERS RUNS\n", stderr);
        return 2;
    }
    try {
        const QString database = args[0];
        const int runs = args[2].toInt();
        std::vector<User> alone = usersOf(database, 1);
        std::vector<User> together = usersOf(database, args[1].toInt());
        QJsonArray single, many;
        for (int run = 0; run <= runs; ++run) {
            single.append(searchAtOnce(alone));
            many.append(searchAtOnce(together));
        }
        QTextStream(stdout) << QJsonDocument(QJsonObject{{QStringLiteral("users"), args[1].toInt()},
                                                         {QStringLiteral("single"), single},
                                                         {QStringLiteral("together"), many}})
                                   .toJson(QJsonDocument::Compact)
                            << '\n';
    } catch (const wt::Error& error) {
        std::fprintf(stderr, "wt_bench_users: %s\n", error.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
