#pragma once
// What a connection is made with, and the rule that keeps its password out of
// every message shown.
#include <QString>

namespace pg {

struct ConnectionSettings {
    QString server;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    int connectTimeoutSeconds = 15;
    // The certificate authority that must have issued the server's
    // certificate for its name (sslmode verify-full); empty: the link is
    // encrypted, but any certificate is taken (sslmode require).
    QString certificateAuthorityFile = {};
    // What the server is to the user ("the company's server"), for the
    // refusal of one that did not prove it.
    QString serverRole = QStringLiteral("the server it should be");
};

// The message with stars for each occurrence of the password that stands as a
// word of its own, so that a short password never stars part of another word.
// A password equal to a value the message names in the open (user, database,
// server, port) is left: the message says no more than it already does.
QString withoutPassword(const QString& message, const ConnectionSettings& settings);

}  // namespace pg
