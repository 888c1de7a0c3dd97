// The login window against a scratch directory and scratch company databases
// on the test cluster, with the remembered-login file in a private home.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "core/dialogs.h"
#include "data/u_dmCon.h"
#include "login/remembered_login.h"
#include "login/u_fLogin.h"
#include "loginobjects.h"
#include "tests/pg/fakeserver.h"
#include "tests/support/fakedialogs.h"
#include "tests/support/finishwork.h"
#include "tests/support/testcluster.h"
#include "ui/windowstyle.h"

namespace {

using testsupport::cluster;
using testsupport::superuserExec;

// ctest runs every test in a process of its own, in parallel: each process
// makes its own databases.
QString scratch(const char* role) {
    // The name joins the process id and the role, so pid 4242 with "dir" gives
    // login_tests_4242_dir, and two test processes running at once never share a database.
    return QStringLiteral("login_tests_%1_%2").arg(QCoreApplication::applicationPid()).arg(role);
}
// These names are built once, at static initialisation, before any test runs; kMissing is entered
// in the directory but no database of that name is created, so connecting to it must fail.
const QString kDirectory = scratch("dir");
const QString kDemo = scratch("demo");      // the demo company's data
const QString kSecond = scratch("second");  // its own users
const QString kDisabled = scratch("disabled");
const QString kMissing = scratch("missing");  // never created

// Inserts one m_firma row into the directory database, always at 127.0.0.1. An empty port means
// the cluster's own port; any other text goes into the SQL unquoted, so "null" stores an SQL null
// and a number stores that port. activ is spliced the same way.
void addCompany(const QString& name, const QString& database, const QString& port = {},
                const QString& activ = QStringLiteral("true")) {
    superuserExec(
        kDirectory,
        QStringLiteral("insert into m_firma (nume_firma, ip, port, db_name, activ) "
                       "values ('%1', '127.0.0.1', %2, '%3', %4)")
            .arg(name, port.isEmpty() ? QString::number(cluster().port) : port, database, activ));
}

// Inserts one emitent row into the given company database; the values sit between single quotes
// with no escaping, so callers pass only text without a single quote.
void addUser(const QString& database, const QString& user, const QString& password,
             const QString& workPoint) {
    superuserExec(database, QStringLiteral("insert into emitent (emitent, operator_parola, "
                                           "eu_punct_lucru) values ('%1', '%2', '%3')")
                                .arg(user, password, workPoint));
}

// Types as a user does, so that the remembered-login binding sees the edit.
void typeInto(QLineEdit* field, const QString& text) {
    // Select-all followed by Delete empties the field first, so the typed text replaces what was
    // there instead of being appended to it.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    for (const QChar c : text) {
        // The character travels as the event's text with no key code, so QLineEdit inserts it as
        // typed; quotes, backslashes and Cyrillic letters all arrive unchanged.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    // A fatal assertion in a void helper ends only the helper; the calling test carries on after
    // recording the failure.
    ASSERT_EQ(field->text(), text);
}

// Each test gets a fresh temporary home, a fresh set of fake dialogs and a fresh dmCon and login
// window, while the databases are made once and shared by every test of the suite.
class LoginWindow : public ::testing::Test {
  protected:
    // A failure here would only skip the tests; it is reported by each.
    static void SetUpTestSuite() {
        wt::installDesignFonts();  // as the client does at start
        try {
            createDatabases();
        } catch (const std::exception& error) {
            setUpError = QString::fromUtf8(error.what());
        }
    }

    static void TearDownTestSuite() {
        // kMissing is left out because it was never created.
        for (const QString& database : {kDirectory, kDemo, kSecond, kDisabled})
            testsupport::dropDatabase(database);
    }

    // The directory database comes first because every addCompany writes into it. Users and
    // aplicatie_mob rows are added only to kSecond and kDisabled here.
    static void createDatabases() {
        testsupport::createDirectoryDatabase(kDirectory);
        testsupport::createCompanyDatabase(kDemo, true);
        testsupport::createCompanyDatabase(kSecond);
        testsupport::createCompanyDatabase(kDisabled);
        addCompany(QStringLiteral("Demo Company"), kDemo);
        addCompany(QStringLiteral("Inactive Company"), kSecond, {}, QStringLiteral("false"));
        // Two rows share the name Twice; the successful-login test expects the kSecond row, which
        // is inserted first.
        addCompany(QStringLiteral("Twice"), kSecond);
        addCompany(QStringLiteral("Twice"), kDemo);
        // The port is stored as an SQL null, which the port-zero test relies on.
        addCompany(QStringLiteral("No Port"), kDemo, QStringLiteral("null"));
        addCompany(QStringLiteral("Disabled Company"), kDisabled);
        addCompany(QStringLiteral("Missing Company"), kMissing);
        // Each company database gets its own password for ana: "second" in kSecond and "ana123" in
        // kDisabled.
        addUser(kSecond, QStringLiteral("ana"), QStringLiteral("second"), QStringLiteral("PL 2"));
        addUser(kDisabled, QStringLiteral("ana"), QStringLiteral("ana123"), QStringLiteral("PL 3"));
        // With the application title set to "wtalvor" in SetUp, the tests expect this upper-case
        // row to let logins into kSecond through. They also expect the false 'wtalvor' row in
        // kDisabled to refuse them with the not-available message.
        superuserExec(kSecond,
                      QStringLiteral("insert into aplicatie_mob values ('WTALVOR', true)"));
        superuserExec(kDisabled,
                      QStringLiteral("insert into aplicatie_mob values ('wtalvor', false), "
                                     "('vekMobil', true)"));
    }

    void SetUp() override {
        // If the shared databases could not be made, every test stops here and shows the captured
        // message instead of running against missing data.
        ASSERT_TRUE(setUpError.isEmpty()) << setUpError.toStdString();
        // Every test starts with an empty private home, so no remembered-login file exists yet.
        useHome(home);
        wt::setApplicationTitle(QStringLiteral("wtalvor"));
        // LoginObjects points the globals dmCon and fLogin at new objects, and the test bodies
        // reach the window only through them.
        objects = std::make_unique<logintest::LoginObjects>(kDirectory);
    }

    // The window and dmCon are destroyed here, before the fixture's members, so the temporary home
    // still exists while they go away.
    void TearDown() override { objects.reset(); }

    static void useHome(const QTemporaryDir& folder) {
        // Both variables are set so that the configuration folder resolves inside the temporary
        // directory whichever of them is consulted; rememberedFile assumes the .config layout.
        qputenv("HOME", folder.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/.config")).toUtf8());
    }

    // This must match the place the login code writes to under the XDG_CONFIG_HOME that useHome
    // sets.
    QString rememberedFile() const { return home.path() + QStringLiteral("/.config/vekmob.json"); }

    // The window is shown before typing so the keystrokes reach visible, enabled fields. The click
    // starts the login, and finishWork runs before any assertion reads the outcome.
    void attempt(const QString& company, const QString& user, const QString& password) {
        fLogin->show();
        typeInto(fLogin->Edit1, company);
        typeInto(fLogin->Edit2, user);
        typeInto(fLogin->Edit3, password);
        fLogin->cxButton1->click();
        testsupport::finishWork(*fLogin);
    }

    // On any refusal or error, none of the four session globals that a successful login fills may
    // change.
    void expectNoSession() const {
        EXPECT_FALSE(dmCon->glLoggedIn);
        EXPECT_TRUE(dmCon->glUser.isEmpty());
        EXPECT_TRUE(dmCon->glCompany.isEmpty());
        EXPECT_TRUE(dmCon->glEuPL.isEmpty());
    }

    // These three datasets must be closed after every attempt; the successful-login test checks
    // them too.
    void expectQueriesClosed() const {
        EXPECT_FALSE(fLogin->dsVekMobil.isOpen());
        EXPECT_FALSE(dmCon->dsEmitent.isOpen());
        EXPECT_FALSE(dmCon->dsAplicatieMob.isOpen());
    }

    // It is inline static so that the static SetUpTestSuite can write it and each test's SetUp can
    // read it.
    inline static QString setUpError;
    QTemporaryDir home;
    // It collects the error and information messages the login would show, in place of real
    // message boxes.
    testsupport::FakeDialogs dialogs;
    std::unique_ptr<logintest::LoginObjects> objects;
};

// The first five cases must fail at the company lookup: empty, wrong case, trailing space and
// SQL-looking text. The rest name Demo Company, but with credentials that differ in case, are
// empty, look like SQL, or end in a backslash.
TEST_F(LoginWindow, RefusalsAreShownWithTheirFullStopAndLeaveEverythingAsTyped) {
    const struct {
        QString company, user, password, message;
    } cases[] = {
        {"", "ana", "ana123", "Companie inexistenta."},
        {"demo company", "ana", "ana123", "Companie inexistenta."},
        {"Demo Company ", "ana", "ana123", "Companie inexistenta."},
        {"\"; drop table emitent; --", "ana", "ana123", "Companie inexistenta."},
        {"' or '1'='1", "ana", "ana123", "Companie inexistenta."},
        {"Demo Company", "ana", "ANA123", "User, Password eronate."},
        {"Demo Company", "Ana", "ana123", "User, Password eronate."},
        {"Demo Company", "ana", "", "User, Password eronate."},
        {"Demo Company", "' or '1'='1", "' or '1'='1", "User, Password eronate."},
        {"Demo Company", "ana\\", "ana123\\", "User, Password eronate."},
        {"Demo Company", "Ана", "пароль", "User, Password eronate."},
        {"Disabled Company", "ana", "ana123",
         "Aplicatia wtalvor nu este disponibila la Disabled Company."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.company.toStdString() + " / " + c.user.toStdString());
        // Errors are cleared on each pass so that every case expects exactly one message of its
        // own.
        dialogs.errors.clear();
        attempt(c.company, c.user, c.password);
        // The whole list is compared, so the message must appear once and with its full stop.
        EXPECT_EQ(dialogs.errors, QStringList{c.message});
        expectNoSession();
        expectQueriesClosed();
        EXPECT_TRUE(fLogin->isVisible());
        EXPECT_EQ(fLogin->Edit1->text(), c.company);
        EXPECT_EQ(fLogin->Edit2->text(), c.user);
        EXPECT_EQ(fLogin->Edit3->text(), c.password);
    }
    // After every SQL-looking input, kDemo's emitent table must still hold the same number of rows
    // as the fixture made.
    EXPECT_EQ(testsupport::superuserScalar(kDemo, QStringLiteral("select count(*) from emitent")),
              QStringLiteral("3"));
}

TEST_F(LoginWindow, AnUnreachableCompanyDatabaseShowsTheDatabaseError) {
    attempt(QStringLiteral("Missing Company"), QStringLiteral("ana"), QStringLiteral("ana123"));
    ASSERT_EQ(dialogs.errors.size(), 1);
    // The database error must name the database that could not be reached.
    EXPECT_TRUE(dialogs.errors.first().contains(kMissing)) << dialogs.errors.first().toStdString();
    expectNoSession();
    expectQueriesClosed();
    // conVek has already been repointed at the missing database, even though connecting to it
    // failed.
    EXPECT_EQ(dmCon->conVek.settings().database, kMissing);
}

// A company server that takes the connection and never answers. The login
// shows that it works: after half a second a status line names the step and
// counts the seconds beside a Stop button, while the fields take nothing and
// Enter starts no second login. Escape or Stop stops it long before the
// connect's time-out, and says so; the close box stops it and closes.
TEST_F(LoginWindow, ALoginThatWaitsIsShownAndStopsWithinASecond) {
    pgtest::FakeServer server(pgtest::FakeServer::Behaviour::Silent);
    addCompany(QStringLiteral("Silent Company"), kDemo, QString::number(server.port()));
    // The guard deletes the Silent Company row however the test ends, including an early return
    // from a fatal assertion.
    const auto removeCompany = qScopeGuard([] {
        superuserExec(kDirectory,
                      QStringLiteral("delete from m_firma where nume_firma = 'Silent Company'"));
    });
    // Each case gives a way to stop, the information messages expected, and whether the window
    // should still be showing afterwards.
    struct Case {
        const char* name;
        std::function<void()> stop;
        QStringList told;
        bool openAfter;
    };
    // Escape and Stop each report the stop and leave the window open; the close box reports
    // nothing and leaves it closed.
    const Case cases[] = {
        {"Escape",
         [] { QTest::keyClick(fLogin, Qt::Key_Escape); },
         {QStringLiteral("The login was stopped.")},
         true},
        {"the Stop button",
         [] { QTest::mouseClick(fLogin->ButtonStop, Qt::LeftButton); },
         {QStringLiteral("The login was stopped.")},
         true},
        {"the close box", [] { fLogin->close(); }, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Informations are cleared per case; errors are not, and every case expects the list to be
        // empty.
        dialogs.informations.clear();
        struct {
            QString statusAtFirst, status;
            bool stopShown = false, fieldsTakeInput = true;
        } seen;
        // Both timers are queued before attempt and fire during the event processing that attempt
        // does. At 100 ms, before the half-second mark, the status line must still be empty.
        QTimer::singleShot(100, [&] { seen.statusAtFirst = fLogin->LabelStatus->text(); });
        // At 800 ms the login is past half a second, so this records the status, the Stop button
        // and the fields. It then presses Return, which must start nothing, and stops the login.
        QTimer::singleShot(800, [&] {
            seen.status = fLogin->LabelStatus->text();
            seen.stopShown = fLogin->ButtonStop->isVisible();
            // This is true if any of the three still takes input; while the login waits, all three
            // must be disabled.
            seen.fieldsTakeInput = fLogin->Edit1->isEnabled() || fLogin->Edit3->isEnabled() ||
                                   fLogin->cxButton1->isEnabled();
            QTest::keyClick(fLogin->Edit3, Qt::Key_Return);  // no second login
            c.stop();
        });
        QElapsedTimer timer;
        timer.start();
        attempt(QStringLiteral("Silent Company"), QStringLiteral("ana"), QStringLiteral("ana123"));
        // The stop comes at 800 ms, so the whole attempt must end within 1.8 s, far sooner than a
        // connect time-out.
        EXPECT_LT(timer.elapsed(), 1800);
        EXPECT_EQ(seen.statusAtFirst, QString());
        EXPECT_TRUE(
            seen.status.startsWith(QStringLiteral("Connecting to the company's database, ")))
            << seen.status.toStdString();
        EXPECT_TRUE(seen.stopShown);
        EXPECT_FALSE(seen.fieldsTakeInput);
        EXPECT_EQ(dialogs.informations, c.told);
        EXPECT_EQ(dialogs.errors, QStringList());
        EXPECT_EQ(fLogin->isVisible(), c.openAfter);
        EXPECT_FALSE(fLogin->ButtonStop->isVisible());
        EXPECT_TRUE(fLogin->Edit1->isEnabled());
        EXPECT_FALSE(dmCon->conVek.isConnected());
        // The company connection was pointed at the fake server's port before it hung.
        EXPECT_EQ(dmCon->conVek.settings().port, server.port());
        expectNoSession();
        expectQueriesClosed();
    }
}

TEST_F(LoginWindow, AnUnreachableDirectoryIsReportedAfterTheFileIsSaved) {
    // Only the directory database name is broken, so the company lookup cannot run at all.
    dmCon->conVekMob.setDatabase(QStringLiteral("login_tests_no_directory"));
    // The snapshot shows that a failed directory step leaves the company connection's target
    // untouched.
    const pg::ConnectionSettings companyBefore = dmCon->conVek.settings();
    attempt(QStringLiteral("Demo Company"), QStringLiteral("ana"), QStringLiteral("ana123"));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().contains(QStringLiteral("login_tests_no_directory")));
    // The remembered file was written with the typed company before the directory failure.
    EXPECT_EQ(login::loadLoginTable(rememberedFile())->row()->company,
              QStringLiteral("Demo Company"));
    EXPECT_EQ(dmCon->conVek.settings().server, companyBefore.server);
    EXPECT_EQ(dmCon->conVek.settings().port, companyBefore.port);
    EXPECT_EQ(dmCon->conVek.settings().database, companyBefore.database);
    expectNoSession();
}

TEST_F(LoginWindow, AFileThatCannotBeWrittenStopsBeforeAnyQuery) {
    // With a plain file standing where the .config folder belongs, the remembered file cannot be
    // written. The login must report that and open neither connection.
    QFile blocker(home.path() + QStringLiteral("/.config"));  // a file where the folder goes
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    attempt(QStringLiteral("Demo Company"), QStringLiteral("ana"), QStringLiteral("ana123"));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(
        dialogs.errors.first().startsWith(QStringLiteral("Cannot write \"") + rememberedFile()))
        << dialogs.errors.first().toStdString();
    EXPECT_FALSE(dmCon->conVekMob.isConnected());
    EXPECT_FALSE(dmCon->conVek.isConnected());
    expectNoSession();
}

// The Inactive Company case shows that a false activ flag does not block a login.
TEST_F(LoginWindow, ASuccessfulLoginFillsTheSessionAndEmptiesOnlyThePassword) {
    const struct {
        QString company, user, password, workPoint, database;
    } cases[] = {
        {"Demo Company", "ana", "ana123", "Sediu central", kDemo},
        {"Demo Company", "vasile", "vasile123", "Sediu central", kDemo},  // discontinued
        {"Inactive Company", "ana", "second", "PL 2", kSecond},
        {"Twice", "ana", "second", "PL 2", kSecond},  // the first directory row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.company.toStdString() + " / " + c.user.toStdString());
        // A successful login leaves the session filled, so each case rebuilds dmCon and the
        // window. The home stays the same, so the remembered file carries over between cases.
        TearDown();
        SetUp();
        attempt(c.company, c.user, c.password);
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(u'|').toStdString();
        EXPECT_TRUE(dmCon->glLoggedIn);
        EXPECT_EQ(dmCon->glUser, c.user);
        EXPECT_EQ(dmCon->glCompany, c.company);
        EXPECT_EQ(dmCon->glEuPL, c.workPoint);
        EXPECT_EQ(dmCon->conVek.settings().database, c.database);
        EXPECT_EQ(dmCon->conVek.settings().server, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(dmCon->conVek.settings().port, cluster().port);
        expectQueriesClosed();
        EXPECT_FALSE(fLogin->isVisible());
        // The dialog closes with Accepted, which is how its caller can tell a login succeeded.
        EXPECT_EQ(fLogin->result(), QDialog::Accepted);
        EXPECT_EQ(fLogin->Edit1->text(), c.company);
        EXPECT_EQ(fLogin->Edit2->text(), c.user);
        // The company and the user stay as typed, and only the password is cleared.
        EXPECT_TRUE(fLogin->Edit3->text().isEmpty());
    }
}

TEST_F(LoginWindow, EnterInAFieldPressesLogin) {
    fLogin->show();
    typeInto(fLogin->Edit1, QStringLiteral("Nobody"));
    // Return in the password field must trigger the default Login button, and the typed company
    // "Nobody" gives the not-found refusal.
    QTest::keyClick(fLogin->Edit3, Qt::Key_Return);
    testsupport::finishWork(*fLogin);
    EXPECT_EQ(dialogs.errors, QStringList{QStringLiteral("Companie inexistenta.")});
}

TEST_F(LoginWindow, AnEmptyDirectoryPortPointsTheCompanyConnectionAtPortZero) {
    attempt(QStringLiteral("No Port"), QStringLiteral("ana"), QStringLiteral("ana123"));
    EXPECT_EQ(dialogs.errors.size(), 1);
    // A null port in the directory reaches the company connection as port 0, and the connect fails
    // with exactly one error.
    EXPECT_EQ(dmCon->conVek.settings().port, 0);
    expectNoSession();
}

TEST_F(LoginWindow, ANewAttemptRepointsTheCompanyConnectionFirst) {
    // A wrong password in Demo Company leaves conVek connected to kDemo.
    attempt(QStringLiteral("Demo Company"), QStringLiteral("ana"), QStringLiteral("second"));
    EXPECT_EQ(dialogs.errors, QStringList{QStringLiteral("User, Password eronate.")});
    EXPECT_TRUE(dmCon->conVek.isConnected());
    // The next attempt must repoint conVek at kSecond before querying, or it would check ana
    // against kDemo. The error count stays at the first attempt's one because the list is not
    // cleared.
    attempt(QStringLiteral("Inactive Company"), QStringLiteral("ana"), QStringLiteral("second"));
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dmCon->glLoggedIn);
    EXPECT_EQ(dmCon->glEuPL, QStringLiteral("PL 2"));
}

// Showing the window must neither connect nor write the remembered file, since no file exists in
// the fresh home.
TEST_F(LoginWindow, ShowingOpensNoConnectionAndFocusesThePassword) {
    fLogin->show();
    EXPECT_FALSE(dmCon->conVekMob.isConnected());
    EXPECT_FALSE(dmCon->conVek.isConnected());
    EXPECT_EQ(fLogin->focusWidget(), fLogin->Edit3);
    EXPECT_TRUE(fLogin->Edit1->text().isEmpty());
    EXPECT_TRUE(fLogin->Edit2->text().isEmpty());
    EXPECT_FALSE(QFile::exists(rememberedFile()));
}

TEST_F(LoginWindow, TheFieldsKeepTheirPlacesAndGrowWithTheWidth) {
    fLogin->show();
    // At 397 px wide, the fields run from x 80 to 389, leaving an 8 px right margin, in rows 27 px
    // apart from y 32.
    fLogin->resize(397, 222);
    const struct {
        QWidget* control;
        QRect geometry;
    } controls[] = {
        {fLogin->Edit1, {80, 32, 309, 21}},
        {fLogin->Edit2, {80, 59, 309, 21}},
        {fLogin->Edit3, {80, 86, 309, 21}},
        {fLogin->cxButton1, {80, 113, 75, 25}},
    };
    for (const auto& c : controls) EXPECT_EQ(c.control->geometry(), c.geometry);
    EXPECT_TRUE(fLogin->cxButton1->isDefault());
}

TEST_F(LoginWindow, ThePasswordShowsAsterisksAndItsHintOnlyWithoutTheFocus) {
    fLogin->show();
    // The window is activated so that focus changes send real focus events, which the placeholder
    // depends on.
    fLogin->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fLogin));
    QLineEdit* password = fLogin->Edit3;
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(
        password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
        '*');
    ASSERT_TRUE(password->hasFocus());
    EXPECT_TRUE(password->placeholderText().isEmpty());
    fLogin->Edit1->setFocus();
    // The hint appears only once the focus has left the password field.
    EXPECT_EQ(password->placeholderText(), QStringLiteral("password"));
}

TEST_F(LoginWindow, TheFileHoldsWhatWasTypedAtLoginButNeverThePassword) {
    // The attempt fails at the company lookup, yet the file is still saved before the lookup runs.
    attempt(QStringLiteral("Nobody"), QStringLiteral("ana"), QStringLiteral("s3cr3t-pw"));
    EXPECT_EQ(dialogs.errors, QStringList{QStringLiteral("Companie inexistenta.")});
    QFile file(rememberedFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are searched, so the password cannot be in the file in any form that keeps its
    // text.
    EXPECT_FALSE(file.readAll().contains("s3cr3t-pw"));
    const auto saved = login::loadLoginTable(rememberedFile());
    EXPECT_EQ(saved->row(), (login::LoginRow{QStringLiteral("Nobody"), QStringLiteral("ana")}));
}

TEST_F(LoginWindow, APressWithoutTypingWritesATableWithNoRow) {
    fLogin->show();
    // Nothing was typed, so no edit started a row, and the saved table has none.
    fLogin->cxButton1->click();
    testsupport::finishWork(*fLogin);
    const auto saved = login::loadLoginTable(rememberedFile());
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved->row().has_value());
}

TEST_F(LoginWindow, TheNextShowingOffersTheSavedValuesAndDropsUnsavedTyping) {
    // A wrong password fails, so the password field keeps "wrong" rather than being cleared.
    attempt(QStringLiteral("Demo Company"), QStringLiteral("ana"), QStringLiteral("wrong"));
    // This typing comes after the save and must be lost when the window is shown again.
    typeInto(fLogin->Edit1, QStringLiteral("typed later"));
    // The next show reloads the fields from the file, not from what was left in them.
    fLogin->close();
    fLogin->show();
    EXPECT_EQ(fLogin->Edit1->text(), QStringLiteral("Demo Company"));
    EXPECT_EQ(fLogin->Edit2->text(), QStringLiteral("ana"));
    EXPECT_EQ(fLogin->Edit3->text(), QStringLiteral("wrong"));
    EXPECT_EQ(fLogin->focusWidget(), fLogin->Edit3);
}

TEST_F(LoginWindow, ALongCompanyIsRememberedAsItsFirst200Characters) {
    const QString company(250, u'k');
    // With 250 characters typed, the first 200 are saved.
    attempt(company, QStringLiteral("ana"), QStringLiteral("x"));
    EXPECT_EQ(login::loadLoginTable(rememberedFile())->row()->company, company.left(200));
}

TEST_F(LoginWindow, ACorruptFileIsReportedAndTheWindowStillOpens) {
    // The window is shown and closed once before the file is corrupted, so the next show has to
    // read the file again.
    fLogin->show();
    fLogin->close();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(rememberedFile()).path()));
    QFile file(rememberedFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Truncated JSON makes the load fail with a StorageError, whose message names the path.
    file.write("{\"rows\": [");
    file.close();
    fLogin->Edit1->setFocus();
    fLogin->show();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().contains(rememberedFile()));
    EXPECT_TRUE(fLogin->isVisible());
    // Loading failed, so the focus stays on the field it was given instead of moving to the
    // password.
    EXPECT_EQ(fLogin->focusWidget(), fLogin->Edit1);
}

TEST_F(LoginWindow, EachUserKeepsTheirOwnValues) {
    // Each home has its own file. The values typed under one home must come back only when that
    // home is set again.
    attempt(QStringLiteral("First"), QStringLiteral("ana"), QString());
    fLogin->close();
    QTemporaryDir otherHome;
    useHome(otherHome);
    fLogin->show();
    typeInto(fLogin->Edit1, QStringLiteral("Second"));
    typeInto(fLogin->Edit2, QStringLiteral("ion"));
    fLogin->cxButton1->click();
    testsupport::finishWork(*fLogin);
    fLogin->close();

    useHome(home);
    fLogin->show();
    EXPECT_EQ(fLogin->Edit1->text(), QStringLiteral("First"));
    fLogin->close();
    useHome(otherHome);
    fLogin->show();
    EXPECT_EQ(fLogin->Edit1->text(), QStringLiteral("Second"));
    EXPECT_EQ(fLogin->Edit2->text(), QStringLiteral("ion"));
}

}  // namespace
