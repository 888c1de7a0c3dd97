#pragma once
// Certificate authorities made by a test, and the server certificates they
// issue, as PEM files in a folder of the test's own. EC P-256 keys: quick to
// make, and taken by PostgreSQL, PgBouncer and libpq alike.
#include <QString>
#include <QStringList>
#include <memory>

namespace testsupport {

struct CertificateFiles {
    QString certificate;
    QString key;  // readable by its owner only, as servers require
};

// Days from now: a validity window of a certificate.
struct Validity {
    int fromDays = -1;
    int untilDays = 30;
};

class CertificateAuthority {
  public:
    // A self-signed authority "name", saved as folder/name.crt and .key.
    CertificateAuthority(const QString& folder, const QString& name, Validity validity = {-1, 365});
    ~CertificateAuthority();
    CertificateAuthority(const CertificateAuthority&) = delete;
    CertificateAuthority& operator=(const CertificateAuthority&) = delete;

    const CertificateFiles& files() const { return files_; }

    // A TLS server certificate for these host names and IP addresses (its
    // subject alternative names; the first is also its common name), saved
    // as folder/name.crt and .key.
    CertificateFiles issue(const QString& name, const QStringList& hosts,
                           Validity validity = {}) const;

  private:
    struct Keys;
    std::unique_ptr<Keys> keys_;
    QString folder_;
    CertificateFiles files_;
};

// Hands the files to the user postgres when the tests run as root, so that
// a server or pooler running as that user can read them.
void handToPostgres(const QStringList& paths);

}  // namespace testsupport
