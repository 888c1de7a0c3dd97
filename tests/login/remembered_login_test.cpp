// The remembered-login file on its own: layout, strict loading, safe saving.
#include "login/remembered_login.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

using login::LoginRow;
using login::LoginTable;

// Each test gets its own temporary folder, and dir is declared first so path can use it.
class RememberedLoginFile : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("vekmob.json"));

    void write(const QByteArray& content) {
        // The file closes when this QFile goes out of scope, so its content is on disk before a
        // load.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A nullopt argument leaves the table without a row; any row, even an empty one, is stored as
    // given.
    static LoginTable tableWith(std::optional<LoginRow> row) {
        LoginTable table;
        table.replace(std::move(row));
        return table;
    }
};

TEST_F(RememberedLoginFile, WhatIsSavedLoadsBack) {
    // The cases cover no row, an empty row, plain text, and quotes, backslashes, Cyrillic, newline
    // and tab, which JSON has to escape.
    const std::optional<LoginRow> cases[] = {
        std::nullopt,
        LoginRow{},
        LoginRow{QStringLiteral("Demo Company"), QStringLiteral("ana")},
        LoginRow{QStringLiteral("Vâlcea \"Chim\" \\ SA"), QStringLiteral("Ана\n\t")},
    };
    for (const auto& row : cases) {
        login::saveLoginTable(tableWith(row), path);
        const std::optional<LoginTable> loaded = login::loadLoginTable(path);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->row(), row);
    }
}

TEST_F(RememberedLoginFile, NoFileLoadsNothing) {
    // A missing file means nothing remembered and raises no error, unlike a corrupt one.
    EXPECT_FALSE(login::loadLoginTable(path).has_value());
}

TEST_F(RememberedLoginFile, TheFileHoldsColumnDefinitionsAndRows) {
    login::saveLoginTable(tableWith(LoginRow{QStringLiteral("Demo"), QStringLiteral("ana")}), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray expected =
        R"({"columns":[{"name":"company","size":200,"type":"text"},)"
        R"({"name":"userName","size":200,"type":"text"}],)"
        R"("rows":[{"company":"Demo","userName":"ana"}],"table":"dsLogin"})";
    // Re-serialising in compact form ignores the saved file's spacing; QJsonObject keeps its keys
    // sorted, so the expected keys appear in alphabetical order.
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).toJson(QJsonDocument::Compact), expected);
}

TEST_F(RememberedLoginFile, TextsAreCutTo200Characters) {
    LoginTable table;
    table.setCompany(QString(250, u'c'));
    // Each field is cut separately, whether it is 250 or 201 characters long.
    table.setUserName(QString(201, u'u'));
    ASSERT_TRUE(table.row().has_value());
    EXPECT_EQ(table.row()->company, QString(200, u'c'));
    EXPECT_EQ(table.row()->userName, QString(200, u'u'));
}

// The limit counts UTF-16 units, as the file's column size does; a character
// outside the Basic Multilingual Plane takes two and is kept whole or left out.
TEST_F(RememberedLoginFile, TheCutNeverSplitsACharacterOutsideTheBmp) {
    const QString clef = QString::fromUtf8("\U0001D11E");  // two UTF-16 units
    const struct {
        QString typed, kept;
    } cases[] = {
        {QString(199, u'k') + clef + QStringLiteral("x"), QString(199, u'k')},
        {QString(198, u'k') + clef + QStringLiteral("x"), QString(198, u'k') + clef},
        {QString(197, u'k') + clef + clef, QString(197, u'k') + clef},
        {clef.repeated(101), clef.repeated(100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.size());
        LoginTable table;
        table.setCompany(c.typed);
        table.setUserName(c.typed);
        EXPECT_EQ(table.row()->company, c.kept);
        EXPECT_EQ(table.row()->userName, c.kept);
        login::saveLoginTable(table, path);
        // A cut text must survive saving and loading unchanged.
        EXPECT_EQ(login::loadLoginTable(path)->row(), table.row());
    }
}

TEST_F(RememberedLoginFile, TheFirstChangeStartsTheRow) {
    LoginTable table;
    EXPECT_FALSE(table.row().has_value());
    table.setUserName(QStringLiteral("ana"));
    ASSERT_TRUE(table.row().has_value());
    // The first change starts a row, and the company stays an empty string.
    EXPECT_EQ(*table.row(), (LoginRow{QString(), QStringLiteral("ana")}));
}

TEST_F(RememberedLoginFile, ContentOutsideTheLayoutIsRefused) {
    const QByteArray columns = R"("columns":[{"name":"company","size":200,"type":"text"},)"
                               R"({"name":"userName","size":200,"type":"text"}])";
    // The helper builds a file with valid columns and table around the given rows, so each case
    // breaks exactly one rule.
    const auto file = [&](const QByteArray& rows, const QByteArray& extra = {}) {
        return "{" + columns + R"(,"table":"dsLogin","rows":)" + rows + extra + "}";
    };
    const struct {
        QByteArray content;
        const char* reason;
    } cases[] = {
        {"", "illegal value"},
        {"{\"rows\": [", "at offset"},
        {"[]", "must hold an object"},
        {file("[]", R"(,"password":"x")"), "exactly the keys"},
        {R"({"columns":[],"rows":[],"table":"dsLogin"})", "the columns must be"},
        {R"({"columns":[{"name":"company","size":100,"type":"text"},{"name":"userName","size":200,"type":"text"}],"rows":[],"table":"dsLogin"})",
         "the columns must be"},
        {R"({"columns":[{"name":"company","size":200,"type":"text"},{"name":"userName","size":200,"type":"text"}],"rows":[],"table":"other"})",
         "the table must be"},
        {file("{}"), "rows must be a list"},
        {file("[1]"), "a row must be an object"},
        {file(R"([{"company":"a"}])"), "exactly the keys"},
        {file(R"([{"company":"a","userName":"b","password":"c"}])"), "exactly the keys"},
        {file(R"([{"company":1,"userName":"b"}])"), "company must be a text"},
        {file(R"([{"company":"a","userName":null}])"), "userName must be a text"},
        {file(R"([{"company":"a","userName":"b"},{"company":"c","userName":"d"}])"),
         "more than one row"},
        {file(R"([{"company":")" + QByteArray(201, 'x') + R"(","userName":"b"}])"),
         "company is longer than 200 characters"},
        {QByteArray(65 * 1024, ' '), "too large"},
    };
    for (const auto& c : cases) {
        write(c.content);
        try {
            login::loadLoginTable(path);
            // Reaching here means the load returned instead of throwing a StorageError.
            ADD_FAILURE() << "accepted: " << c.content.left(120).constData();
        } catch (const login::StorageError& error) {
            // Every refusal must name the file's path and include the case's reason.
            EXPECT_TRUE(error.message().contains(path)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QLatin1String(c.reason)))
                << error.message().toStdString();
        }
    }
}

TEST_F(RememberedLoginFile, AFileThatCannotBeReadIsAStorageError) {
    // A folder in place of the file cannot be read as a file, and that must throw rather than
    // count as no file.
    ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
    EXPECT_THROW(login::loadLoginTable(path), login::StorageError);
}

TEST_F(RememberedLoginFile, AnUnwritablePlaceIsAStorageErrorNamingThePath) {
    write("not a folder");
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder"))));
    // One target sits under a regular file and the other is an existing folder, so neither can be
    // written as a file.
    const QString cases[] = {
        path + QStringLiteral("/vekmob.json"),   // below a regular file
        dir.filePath(QStringLiteral("folder")),  // a folder in the file's place
    };
    for (const QString& target : cases) {
        try {
            login::saveLoginTable(LoginTable(), target);
            ADD_FAILURE() << "save reported success for " << target.toStdString();
        } catch (const login::StorageError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Cannot write \"") + target))
                << error.message().toStdString();
        }
    }
}

TEST_F(RememberedLoginFile, AFailedSaveKeepsTheOldFile) {
    login::saveLoginTable(tableWith(LoginRow{QStringLiteral("old"), QStringLiteral("u")}), path);
    // The folder is made read-only, so a new file cannot be created beside the old one.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    // A process whose rights ignore file modes could still write, so the test is skipped.
    if (QFileInfo(dir.path()).isWritable()) GTEST_SKIP() << "running with rights that ignore modes";
    try {
        login::saveLoginTable(tableWith(LoginRow{QStringLiteral("new"), QStringLiteral("u")}),
                              path);
        ADD_FAILURE() << "save reported success";
    } catch (const login::StorageError& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Cannot write \"") + path))
            << error.message().toStdString();
    }
    // Write permission is restored so the old file can be read and QTemporaryDir can delete the
    // folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The failed save must leave the earlier content in place.
    EXPECT_EQ(login::loadLoginTable(path)->row()->company, QStringLiteral("old"));
}

TEST_F(RememberedLoginFile, TheFileLiesInTheUsersConfigurationFolder) {
    // The previous value is restored afterwards, so other tests in the same process see the
    // original configuration folder.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    EXPECT_EQ(login::rememberedLoginPath(), path);
    qputenv("XDG_CONFIG_HOME", previous);
}

}  // namespace
