/*
 * Checks errorDisplayText, which shows the message of the innermost inner error that has one and
 * appends a full stop after certain final characters. It also checks applicationTitleFrom, which
 * turns an executable's path into a title.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include "core/dialogs.h"

namespace {

TEST(ErrorDisplayText, AppendsAFullStopAfterCharactersAbovePoint) {
    // A full stop follows only a last character above '.' in code order: letters, digits, '?' and
    // ':' get one, while '.', '!', '-', ')', '"', space and ',' all sit below or at '.', so
    // nothing is added; an empty message stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Companie inexistenta", "Companie inexistenta."},
        {"Done.", "Done."},
        {"Completati !", "Completati !"},
        {"Why?", "Why?."},
        {"Field:", "Field:."},
        {"1-", "1-"},
        {"(x)", "(x)"},
        {"quote\"", "quote\""},
        {"blank ", "blank "},
        {"comma,", "comma,"},
        {"digit 7", "digit 7."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(wt::errorDisplayText(wt::Error(QString::fromUtf8(message))),
                  QString::fromUtf8(shown))
            << message;
}

TEST(ErrorDisplayText, InnermostNonEmptyInnerErrorWins) {
    auto innermost = std::make_shared<wt::Error>(QStringLiteral("disk full"));
    auto middle =
        std::make_shared<wt::Error>(QStringLiteral("middle"), QStringLiteral("E"), innermost);
    // "disk full" lies two levels below "outer" and is shown over both messages above it.
    EXPECT_EQ(wt::errorDisplayText(wt::Error(QStringLiteral("outer"), QStringLiteral("E"), middle)),
              QStringLiteral("disk full."));
    auto empty = std::make_shared<wt::Error>(QString());
    // An inner error with an empty message is passed over, so the outer message is shown.
    EXPECT_EQ(wt::errorDisplayText(wt::Error(QStringLiteral("outer"), QStringLiteral("E"), empty)),
              QStringLiteral("outer."));
}

TEST(ApplicationTitle, FromExecutableFileName) {
    // The title is the file name without its folder, cut at its first dot and lowercased after a
    // first letter that keeps its case: "WTALVOR.EXE" gives "Wtalvor", "wTalvor.old.exe" gives
    // "wtalvor"; a dot in a folder name ("x.y") is ignored.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Program Files\\wTalvor.exe", "wtalvor"},
        {"WTALVOR.EXE", "Wtalvor"},
        {"wTalvor.old.exe", "wtalvor"},
        {"/usr/local/bin/wTalvor", "wtalvor"},
        {"/opt/x.y/WTalVor", "Wtalvor"},
        {"W", "W"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(wt::applicationTitleFrom(QString::fromUtf8(path)), QString::fromUtf8(title))
            << path;
}

}  // namespace
