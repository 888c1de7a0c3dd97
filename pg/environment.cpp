/*
 * Unsets every environment variable whose name begins with PG.
 */
#include "environment.h"

#include <QByteArray>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace pg {

void dropLibpqEnvironment() {
    std::vector<QByteArray> names;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray variable(*entry);
        if (variable.startsWith("PG")) names.push_back(variable.left(variable.indexOf('=')));
    }
    // Unset only after the walk, since unsetenv changes the environ array being read.
    for (const QByteArray& name : names) ::unsetenv(name.constData());
}

}  // namespace pg
