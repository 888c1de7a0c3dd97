/*
 * Builds the two connection profiles the client is compiled with, from built-in host, port,
 * timeout and certificate values plus fixed database and user names. The password is not kept as
 * text: it is rebuilt at run time by XOR of two built-in byte arrays of equal size, and both
 * profiles share it.
 */
#include "data/builtin.h"

#include <QByteArray>
#include <cstddef>

#include "builtin_values.h"

namespace builtin {
namespace {

// Read through volatile so that the compiler cannot fold key and cipher back
// into the plain text at build time.
QString connectionPassword() {
    // Key and cipher must be the same size, because the loop reads both with one index bounded by
    // the cipher's size.
    static_assert(sizeof builtin::kPasswordKey == sizeof builtin::kPasswordCipher);
    const volatile unsigned char* key = builtin::kPasswordKey;
    const volatile unsigned char* cipher = builtin::kPasswordCipher;
    QByteArray plain;
    for (std::size_t i = 1; i < sizeof builtin::kPasswordCipher; ++i)
        plain.append(char(key[i] ^ cipher[i]));
    // The XOR result is read as UTF-8, so the arrays may encode non-ASCII characters.
    return QString::fromUtf8(plain);
}

}  // namespace

pg::ConnectionSettings companySettings() {
    return {QString::fromUtf8(builtin::kCompanyDefaultHost),
            5432,
            QStringLiteral("vek1"),
            QStringLiteral("vek"),
            connectionPassword(),
            builtin::kConnectTimeoutSeconds,
            QString::fromUtf8(builtin::kSslRootCert),
            QStringLiteral("the company's server")};
}

// Shares timeout, root certificate and password with the company profile; only host, port,
// database name and label differ.
pg::ConnectionSettings directorySettings() {
    return {QString::fromUtf8(builtin::kDirectoryHost),
            builtin::kDirectoryPort,
            QStringLiteral("vek_mob"),
            QStringLiteral("vek"),
            connectionPassword(),
            builtin::kConnectTimeoutSeconds,
            QString::fromUtf8(builtin::kSslRootCert),
            QStringLiteral("the directory server")};
}

}  // namespace builtin
