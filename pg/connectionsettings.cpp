#include "connectionsettings.h"

#include <algorithm>
#include <iterator>

namespace pg {
namespace {

bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// As a regular expression's word boundary: only an edge of the password that
// is itself a word character needs a non-word neighbour; "!x!" inside
// "a!x!b" is the password all the same.
bool standsAlone(const QString& message, qsizetype at, const QString& password) {
    const qsizetype end = at + password.size();
    const bool startsWord =
        at == 0 || !isWordCharacter(password.front()) || !isWordCharacter(message[at - 1]);
    const bool endsWord = end == message.size() || !isWordCharacter(password.back()) ||
                          !isWordCharacter(message[end]);
    return startsWord && endsWord;
}

}  // namespace

QString withoutPassword(const QString& message, const ConnectionSettings& settings) {
    const QString& password = settings.password;
    const QString named[] = {settings.user, settings.database, settings.server,
                             QString::number(settings.port)};
    if (password.isEmpty() ||
        std::find(std::begin(named), std::end(named), password) != std::end(named))
        return message;
    const QString stars = QStringLiteral("********");
    QString masked = message;
    for (qsizetype at = masked.indexOf(password); at >= 0; at = masked.indexOf(password, at)) {
        if (!standsAlone(masked, at, password)) {
            ++at;
            continue;
        }
        masked.replace(at, password.size(), stars);
        at += stars.size();
    }
    return masked;
}

}  // namespace pg
