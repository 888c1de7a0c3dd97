/*
 * Checks ReplacingFile, which has the caller write a hidden temporary file beside the target and
 * moves it over the target only on commit. A file destroyed without commit leaves the target as it
 * was and removes its temporary. Commit keeps the replaced file's permissions and writes through a
 * symbolic link to the file it names. A target that cannot be created is refused in the
 * constructor with an Error naming its full native path and the system's reason.
 */
#include "core/replacingfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

#include "core/errors.h"

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A failed ASSERT here returns from this helper only; the calling test goes on.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Hidden ones too: the temporary files are.
QStringList filesIn(const QString& folder) {
    // Sorted by name, so lists compare equal regardless of directory order.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ReplacingFileTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    // Each test gets a fresh directory, removed with the fixture.
    QTemporaryDir dir;
};

TEST_F(ReplacingFileTest, ReplacesTheTargetOnlyOnCommit) {
    const QString target = path("report.xlsx");
    writeFile(target, "old");
    {
        wt::ReplacingFile file(target);
        writeFile(file.temporaryPath(), "new");
        // Until commit the target keeps its old content, though the temporary already holds the
        // new.
        EXPECT_EQ(contentOf(target), "old");
        file.commit();
    }
    EXPECT_EQ(contentOf(target), "new");
    // Only the target is left: the temporary was moved into its place.
    EXPECT_EQ(filesIn(dir.path()), QStringList{"report.xlsx"});
}

TEST_F(ReplacingFileTest, AnAbandonedFileLeavesTheTargetAndNoTemporary) {
    const QString target = path("report.xlsx");
    writeFile(target, "old");
    {
        wt::ReplacingFile file(target);
        writeFile(file.temporaryPath(), "partial");
        // The temporary lives in the target's folder, named by a dot, the target's name and a
        // further dot.
        EXPECT_TRUE(QFileInfo(file.temporaryPath()).fileName().startsWith(".report.xlsx."));
    }
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(filesIn(dir.path()), QStringList{"report.xlsx"});
}

TEST_F(ReplacingFileTest, KeepsThePermissionsOfTheReplacedFile) {
    const QString target = path("shared.xlsx");
    writeFile(target, "old");
    ::chmod(QFile::encodeName(target).constData(), 0640);
    // Commit with nothing written still replaces the file; the check is on its mode alone.
    wt::ReplacingFile file(target);
    file.commit();
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
    // The mask 07777 keeps the permission bits and drops the file type bits from st_mode.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(ReplacingFileTest, WritesThroughALinkToTheFileItNames) {
    const QString real = path("real.xlsx");
    writeFile(real, "old");
    ASSERT_TRUE(QFile::link(real, path("link.xlsx")));
    wt::ReplacingFile file(path("link.xlsx"));
    writeFile(file.temporaryPath(), "new");
    file.commit();
    // The link itself is kept and the file it names receives the content.
    EXPECT_TRUE(QFileInfo(path("link.xlsx")).isSymLink());
    EXPECT_EQ(contentOf(real), "new");
}

// Each cause stops the export before anything is written, with the full path
// and the system's reason. They hold when the tests run as root.
TEST_F(ReplacingFileTest, ATargetThatCannotBeCreatedIsRefusedWithTheReason) {
    writeFile(path("plain-file"), "x");
    QDir(dir.path()).mkdir("folder.xlsx");
    writeFile(path("readonly.xlsx"), "old");
    ::chmod(QFile::encodeName(path("readonly.xlsx")).constData(), 0444);
    const struct {
        QString target;
        const char* reason;
    } cases[] = {
        {path("missing/report.xlsx"), "No such file or directory"},
        {path("plain-file/report.xlsx"), "Not a directory"},
        {path("folder.xlsx"), "Is a directory"},
        {path("readonly.xlsx"), "Permission denied"},
    };
    // No refusal may leave a temporary or any other file behind.
    const QStringList before = filesIn(dir.path());
    for (const auto& c : cases) {
        try {
            wt::ReplacingFile file(c.target);
            ADD_FAILURE() << "accepted " << c.target.toStdString();
        } catch (const wt::Error& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Cannot create file \"%1\". %2")
                                           .arg(QDir::toNativeSeparators(c.target), c.reason));
        }
    }
    EXPECT_EQ(filesIn(dir.path()), before);
    // The read-only file is refused and its content stays as it was.
    EXPECT_EQ(contentOf(path("readonly.xlsx")), "old");
}

TEST_F(ReplacingFileTest, NamesARelativeTargetByItsFullPath) {
    const QString previous = QDir::currentPath();
    // A relative target is resolved against the current directory, here the temporary one.
    QDir::setCurrent(dir.path());
    try {
        wt::ReplacingFile file("missing/report.xlsx");
        ADD_FAILURE() << "accepted a missing folder";
    } catch (const wt::Error& error) {
        // The message holds the absolute path, not the relative text given.
        EXPECT_TRUE(error.message().contains(path("missing/report.xlsx")))
            << error.message().toStdString();
    }
    // The current directory is set back so later tests don't resolve paths inside the removed
    // folder.
    QDir::setCurrent(previous);
}

}  // namespace
