/*
 * Builds test certificate authorities and the server certificates they issue, using OpenSSL.
 * newKey makes an EC P-256 key, and makeCertificate fills in the serial, the validity window, the
 * subject, the issuer and the key identifiers. Each caller then adds its own constraints and
 * usages, calls sign, and has save write the PEM files. Any failing OpenSSL step throws
 * std::runtime_error through require. An authority keeps its key and certificate in Keys so that
 * issue can sign later certificates with them.
 */
#include "certificates.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <stdexcept>

namespace testsupport {
namespace {

// Deleters for unique_ptr, so keys and certificates are freed on every return path, including when
// require throws.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

// The message names the failing step, e.g. "test certificates: serial".
void require(bool done, const char* what) {
    if (!done) throw std::runtime_error(std::string("test certificates: ") + what);
}

// The context pairs the issuer with the subject, so that "keyid:always" can read the issuer's
// subject key identifier.
void addExtension(X509* certificate, X509* issuer, int nid, const QString& value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension =
        X509V3_EXT_conf_nid(nullptr, &context, nid, value.toUtf8().constData());
    require(extension && X509_add_ext(certificate, extension, -1) == 1, "extension");
    X509_EXTENSION_free(extension);
}

// A certificate for the key, named commonName, signed by the issuer (itself
// when none is given).
Certificate makeCertificate(EVP_PKEY* key, const QString& commonName, Validity validity,
                            X509* issuer) {
    Certificate certificate(X509_new());
    unsigned char serial[8];
    require(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clearing the top bit keeps the 8-byte serial positive, since an ASN.1 integer is signed.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // The value 2 means X.509 version 3, which the extensions require.
    X509_set_version(certificate.get(), 2);
    // Offsets count seconds from now. With the default {-1, 30}, the certificate runs from 86400 s
    // ago until 2592000 s ahead, so it is already valid when used.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), long(validity.fromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), long(validity.untilDays) * 86400);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(
        subject, "CN", MBSTRING_UTF8,
        reinterpret_cast<const unsigned char*>(commonName.toUtf8().constData()), -1, -1, 0);
    // With no issuer, the certificate is self-signed: its issuer name is its own subject.
    X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : subject);
    X509* signer = issuer ? issuer : certificate.get();
    // The subject key identifier has to be present first, because for a self-signed certificate
    // the authority key identifier is copied from the signer's subject key identifier.
    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
    addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
    return certificate;
}

// Signing has to come last, because the signature covers every extension added before it.
void sign(X509* certificate, EVP_PKEY* key) {
    require(X509_sign(certificate, key, EVP_sha256()) > 0, "signature");
}

Key newKey() {
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    return key;
}

CertificateFiles save(const QString& folder, const QString& name, X509* certificate,
                      EVP_PKEY* key) {
    // The files are folder/name.crt and folder/name.key; existing files are overwritten.
    const CertificateFiles files{folder + "/" + name + ".crt", folder + "/" + name + ".key"};
    BIO* out = BIO_new_file(QFile::encodeName(files.certificate).constData(), "w");
    require(out && PEM_write_bio_X509(out, certificate) == 1, "certificate file");
    BIO_free(out);
    out = BIO_new_file(QFile::encodeName(files.key).constData(), "w");
    require(out && PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "key file");
    BIO_free(out);
    QFile::setPermissions(files.key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return files;
}

QString alternativeNames(const QStringList& hosts) {
    QStringList names;
    for (const QString& host : hosts) {
        unsigned char address[16];
        const bool isAddress = inet_pton(AF_INET, host.toUtf8().constData(), address) == 1 ||
                               inet_pton(AF_INET6, host.toUtf8().constData(), address) == 1;
        names.append((isAddress ? "IP:" : "DNS:") + host);
    }
    return names.join(',');
}

}  // namespace

struct CertificateAuthority::Keys {
    Key key;
    Certificate certificate;
};

// Keys starts with a null certificate, because makeCertificate needs the key that newKey has just
// made.
CertificateAuthority::CertificateAuthority(const QString& folder, const QString& name,
                                           Validity validity)
    : keys_(new Keys{newKey(), nullptr}), folder_(folder) {
    keys_->certificate = makeCertificate(keys_->key.get(), name, validity, nullptr);
    X509* own = keys_->certificate.get();
    addExtension(own, own, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(own, own, NID_key_usage, "critical,keyCertSign,cRLSign");
    sign(own, keys_->key.get());
    files_ = save(folder, name, own, keys_->key.get());
}

CertificateAuthority::~CertificateAuthority() = default;

CertificateFiles CertificateAuthority::issue(const QString& name, const QStringList& hosts,
                                             Validity validity) const {
    const Key key = newKey();
    X509* issuer = keys_->certificate.get();
    // The common name is the first host, or name when hosts is empty. The certificate is signed
    // with the authority's key, and its own new key is saved beside it.
    const Certificate certificate =
        makeCertificate(key.get(), hosts.value(0, name), validity, issuer);
    addExtension(certificate.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), issuer, NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), issuer, NID_ext_key_usage, "serverAuth");
    if (!hosts.isEmpty())
        addExtension(certificate.get(), issuer, NID_subject_alt_name, alternativeNames(hosts));
    sign(certificate.get(), keys_->key.get());
    return save(folder_, name, certificate.get(), key.get());
}

// Does nothing unless running as root. It throws when no user postgres exists or when any chown
// fails.
void handToPostgres(const QStringList& paths) {
    if (::geteuid() != 0) return;
    const passwd* postgres = ::getpwnam("postgres");
    require(postgres != nullptr, "no user postgres");
    for (const QString& path : paths)
        require(
            ::chown(QFile::encodeName(path).constData(), postgres->pw_uid, postgres->pw_gid) == 0,
            "chown");
}

}  // namespace testsupport
