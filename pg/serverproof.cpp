#include "serverproof.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDate>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "db_error.h"
#include "waiting.h"

namespace pg {
namespace {

template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Store = std::unique_ptr<X509_STORE, Freer<X509_STORE, X509_STORE_free>>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, Freer<X509_STORE_CTX, X509_STORE_CTX_free>>;
using Context = std::unique_ptr<SSL_CTX, Freer<SSL_CTX, SSL_CTX_free>>;
using Session = std::unique_ptr<SSL, Freer<SSL, SSL_free>>;
using Names = std::unique_ptr<GENERAL_NAMES, Freer<GENERAL_NAMES, GENERAL_NAMES_free>>;

void freeChain(STACK_OF(X509) * chain) { sk_X509_pop_free(chain, X509_free); }
using Chain = std::unique_ptr<STACK_OF(X509), Freer<STACK_OF(X509), freeChain>>;

bool isIpAddress(const QString& host) {
    unsigned char address[sizeof(in6_addr)];
    const QByteArray text = host.toUtf8();
    return inet_pton(AF_INET, text.constData(), address) == 1 ||
           inet_pton(AF_INET6, text.constData(), address) == 1;
}

// What the certificate authority file holds: its certificates, loaded as
// libpq loads them, or why it cannot be used.
std::variant<Store, QString> loadAuthority(const QString& file) {
    QFile readable(file);
    if (!readable.open(QIODevice::ReadOnly)) return readable.errorString();
    Store store(X509_STORE_new());
    if (!store || X509_STORE_load_file(store.get(), QFile::encodeName(file).constData()) != 1 ||
        sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get())) == 0)
        return QStringLiteral("it holds no certificate in PEM form");
    return store;
}

// ----- Asking the server for its certificate -----------------------------

class Socket {
  public:
    explicit Socket(int fd) : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket& operator=(Socket&&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Waits as the connect does, so that a stop request is taken at once; a
// waiting may come back before the deadline without the socket ready.
bool waitFor(int fd, bool forWriting, Deadline deadline) {
    for (;;) {
        const bool ready = waiting().waitForSocket(fd, forWriting, deadline);
        if (waiting().stopRequested()) throw Stopped();
        if (ready) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

std::optional<Socket> connectTo(const QByteArray& address, int port, Deadline deadline) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return std::nullopt;
    Socket socket(::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const bool started =
        socket.fd() >= 0 &&
        (::connect(socket.fd(), found->ai_addr, found->ai_addrlen) == 0 || errno == EINPROGRESS);
    freeaddrinfo(found);
    int error = 0;
    socklen_t length = sizeof error;
    if (!started || !waitFor(socket.fd(), true, deadline) ||
        getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return std::nullopt;
    return socket;
}

// Sends all of the bytes; false when the peer is gone or the deadline came.
bool sendAll(int fd, const char* data, std::size_t size, Deadline deadline) {
    while (size > 0) {
        if (!waitFor(fd, true, deadline)) return false;
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (sent > 0) {
            data += sent;
            size -= std::size_t(sent);
        }
    }
    return true;
}

// Some bytes from the server, or none when it closed or the deadline came.
QByteArray receiveSome(int fd, Deadline deadline) {
    char buffer[16384];
    for (;;) {
        if (!waitFor(fd, false, deadline)) return {};
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) return QByteArray(buffer, got);
        if (got == 0 || (errno != EAGAIN && errno != EINTR)) return {};
    }
}

// PostgreSQL's SSLRequest: the length 8 and the code 1234.5679.
constexpr std::array<char, 8> kSslRequest = {0, 0, 0, 8, 0x04, char(0xd2), 0x16, 0x2f};

bool serverOffersTls(int fd, Deadline deadline) {
    return sendAll(fd, kSslRequest.data(), kSslRequest.size(), deadline) &&
           receiveSome(fd, deadline) == QByteArray("S");
}

// TLS runs over memory buffers, so that every byte goes through our own send
// (a plain write to a closed socket would raise SIGPIPE) and every wait
// through the waiting in force.
void useMemoryBuffers(SSL* ssl) {
    BIO* fromServer = BIO_new(BIO_s_mem());
    BIO_set_mem_eof_return(fromServer, -1);
    SSL_set_bio(ssl, fromServer, BIO_new(BIO_s_mem()));
}

bool sendWhatTlsWrote(SSL* ssl, int fd, Deadline deadline) {
    BIO* toServer = SSL_get_wbio(ssl);
    char* pending = nullptr;
    const long size = BIO_get_mem_data(toServer, &pending);
    const bool sent = size <= 0 || sendAll(fd, pending, std::size_t(size), deadline);
    (void)BIO_reset(toServer);
    return sent;
}

bool shakeHands(SSL* ssl, int fd, Deadline deadline) {
    useMemoryBuffers(ssl);
    for (;;) {
        const int done = SSL_connect(ssl);
        if (!sendWhatTlsWrote(ssl, fd, deadline)) return false;
        if (done == 1) return true;
        if (SSL_get_error(ssl, done) != SSL_ERROR_WANT_READ) return false;
        const QByteArray received = receiveSome(fd, deadline);
        if (received.isEmpty()) return false;
        BIO_write(SSL_get_rbio(ssl), received.constData(), int(received.size()));
    }
}

// Leaves as a client that changed its mind: TLS's close and the end of what
// we send, then a moment for the server to close first, so that its log
// shows no connection reset (a server ignores a client that sends nothing).
void sayGoodbye(SSL* ssl, int fd, Deadline deadline) {
    SSL_shutdown(ssl);
    if (!sendWhatTlsWrote(ssl, fd, deadline)) return;
    ::shutdown(fd, SHUT_WR);
    const Deadline moment =
        std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1));
    while (!receiveSome(fd, moment).isEmpty()) {
    }
}

struct ServerCertificate {
    Certificate leaf;
    Chain chain;
};

// The certificate the server shows, and the chain it sends with it. Nothing
// is checked in the handshake: the check follows, to say what is wrong.
std::optional<ServerCertificate> certificateOf(const QString& host, int fd, Deadline deadline) {
    if (!serverOffersTls(fd, deadline)) return std::nullopt;
    const Context context(SSL_CTX_new(TLS_client_method()));
    if (!context) return std::nullopt;
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    const Session ssl(SSL_new(context.get()));
    if (!ssl) return std::nullopt;
    SSL_set_verify(ssl.get(), SSL_VERIFY_NONE, nullptr);
    if (!isIpAddress(host)) SSL_set_tlsext_host_name(ssl.get(), host.toUtf8().constData());
    if (!shakeHands(ssl.get(), fd, deadline)) return std::nullopt;
    ServerCertificate shown{Certificate(SSL_get1_peer_certificate(ssl.get())),
                            Chain(X509_chain_up_ref(SSL_get_peer_cert_chain(ssl.get())))};
    sayGoodbye(ssl.get(), fd, deadline);
    if (!shown.leaf) return std::nullopt;
    return shown;
}

// ----- What is wrong with the certificate --------------------------------

QString dateOf(const ASN1_TIME* time) {
    tm parts{};
    if (ASN1_TIME_to_tm(time, &parts) != 1) return QStringLiteral("an unreadable date");
    return QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday).toString(Qt::ISODate);
}

QString commonNameOf(X509* certificate) {
    const X509_NAME* subject = X509_get_subject_name(certificate);
    const int at = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (at < 0) return QString();
    unsigned char* text = nullptr;
    const int length =
        ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
    if (length < 0) return QString();
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(text), length);
    OPENSSL_free(text);
    return name;
}

QString ipAddressText(const ASN1_OCTET_STRING* address) {
    char text[INET6_ADDRSTRLEN] = {};
    const int family = address->length == 4 ? AF_INET : AF_INET6;
    if ((address->length != 4 && address->length != 16) ||
        !inet_ntop(family, address->data, text, sizeof text))
        return QString();
    return QString::fromLatin1(text);
}

// The names a certificate is for: its subject alternative names, else the
// common name of its subject, as libpq reads them.
QStringList namesOf(X509* certificate) {
    QStringList names;
    const Names alternatives(static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
    for (int i = 0; alternatives && i < sk_GENERAL_NAME_num(alternatives.get()); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternatives.get(), i);
        if (name->type == GEN_DNS)
            names.append(QString::fromUtf8(
                reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.dNSName)),
                ASN1_STRING_length(name->d.dNSName)));
        else if (name->type == GEN_IPADD)
            names.append(ipAddressText(name->d.iPAddress));
    }
    names.removeAll(QString());
    if (names.isEmpty() && !commonNameOf(certificate).isEmpty())
        names.append(commonNameOf(certificate));
    return names;
}

QString listOf(const QStringList& names) {
    constexpr int kShown = 3;
    if (names.isEmpty()) return QStringLiteral("no name");
    if (names.size() <= kShown) return names.join(QStringLiteral(", "));
    return QStringLiteral("%1 and %2 more names")
        .arg(names.first(kShown).join(QStringLiteral(", ")))
        .arg(names.size() - kShown);
}

// The certificate that failed: the server's own, or one of its issuers.
QString whoseCertificate(X509* failed, int depth) {
    if (depth == 0 || !failed) return QStringLiteral("certificate");
    return QStringLiteral("certificate of its issuer \"%1\"").arg(commonNameOf(failed));
}

QString whyChainRefused(X509_STORE_CTX* check) {
    X509* failed = X509_STORE_CTX_get_current_cert(check);
    const QString whose = whoseCertificate(failed, X509_STORE_CTX_get_error_depth(check));
    switch (const int error = X509_STORE_CTX_get_error(check)) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
            return QStringLiteral("certificate not issued by the configured authority");
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return QStringLiteral("%1 expired on %2")
                .arg(whose, dateOf(X509_get0_notAfter(failed)));
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return QStringLiteral("%1 not valid before %2")
                .arg(whose, dateOf(X509_get0_notBefore(failed)));
        default:
            return QStringLiteral("%1 refused: %2")
                .arg(whose, QString::fromUtf8(X509_verify_cert_error_string(error)));
    }
}

// As libpq checks a certificate for sslmode verify-full: issued, in date, by
// the authority for the purpose of a TLS server, and for the host's name or
// address. Empty when it passes.
QString whyCertificateRefused(const ServerCertificate& shown, X509_STORE* authority,
                              const QString& host) {
    const StoreContext check(X509_STORE_CTX_new());
    if (!check ||
        X509_STORE_CTX_init(check.get(), authority, shown.leaf.get(), shown.chain.get()) != 1)
        return QString();
    X509_STORE_CTX_set_default(check.get(), "ssl_server");
    if (X509_verify_cert(check.get()) != 1) return whyChainRefused(check.get());
    const QByteArray name = host.toUtf8();
    const bool forHost = isIpAddress(host)
                             ? X509_check_ip_asc(shown.leaf.get(), name.constData(), 0) == 1
                             : X509_check_host(shown.leaf.get(), name.constData(), name.size(),
                                               X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
    if (forHost) return QString();
    return QStringLiteral("certificate issued for %1, not for %2")
        .arg(listOf(namesOf(shown.leaf.get())), host);
}

// A server reached by its address proves itself only with that address
// among the certificate's alternative names, which certificates made for a
// host name seldom list.
QString adviceFor(const QString& host, const QString& reason) {
    if (!isIpAddress(host) || !reason.startsWith(QStringLiteral("certificate issued for")))
        return QString();
    return QStringLiteral(
        " A server reached by its IP address needs that address among the subject "
        "alternative names of its certificate.");
}

}  // namespace

void requireReadableAuthority(const ConnectionSettings& settings) {
    if (settings.certificateAuthorityFile.isEmpty()) return;
    const auto loaded = loadAuthority(settings.certificateAuthorityFile);
    if (const QString* why = std::get_if<QString>(&loaded)) {
        throw DbError(QStringLiteral("wTalvor cannot check that the server %1 is %2: the "
                                     "certificate authority file \"%3\" cannot be read (%4).")
                          .arg(settings.server, settings.serverRole,
                               settings.certificateAuthorityFile, *why));
    }
}

QString refusalOfUnprovenServer(const ConnectionSettings& settings,
                                const std::vector<QByteArray>& addresses, Deadline deadline) {
    auto loaded = loadAuthority(settings.certificateAuthorityFile);
    Store* authority = std::get_if<Store>(&loaded);
    if (!authority) return QString();
    for (const QByteArray& address : addresses) {
        const std::optional<Socket> socket = connectTo(address, settings.port, deadline);
        if (!socket) continue;
        const auto shown = certificateOf(settings.server, socket->fd(), deadline);
        if (!shown) continue;
        const QString reason = whyCertificateRefused(*shown, authority->get(), settings.server);
        if (reason.isEmpty()) return QString();
        return QStringLiteral("The server %1 did not prove it is %2 (%3).%4")
            .arg(settings.server, settings.serverRole, reason, adviceFor(settings.server, reason));
    }
    return QString();
}

}  // namespace pg
