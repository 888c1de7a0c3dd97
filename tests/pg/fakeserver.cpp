#include "fakeserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <csignal>
#include <stdexcept>

namespace pgtest {
namespace {

// Exactly size bytes inside TLS; empty when the client went away first.
QByteArray readExactly(SSL* ssl, int size) {
    QByteArray bytes(size, '\0');
    for (int got = 0; got < size;) {
        const int read = SSL_read(ssl, bytes.data() + got, size - got);
        if (read <= 0) return {};
        got += read;
    }
    return bytes;
}

// One message of the protocol, as sent: the start-up packet has no type byte.
QByteArray readMessage(SSL* ssl, bool typed) {
    const QByteArray head = readExactly(ssl, typed ? 5 : 4);
    if (head.isEmpty()) return {};
    const auto* length = reinterpret_cast<const unsigned char*>(head.constData() + head.size() - 4);
    const int bodySize = int(length[0] << 24 | length[1] << 16 | length[2] << 8 | length[3]) - 4;
    if (bodySize < 0 || bodySize > 65536) return head;
    return head + readExactly(ssl, bodySize);
}

QByteArray withLength(char type, const QByteArray& body) {
    const quint32 length = quint32(body.size() + 4);
    QByteArray message(1, type);
    for (int shift = 24; shift >= 0; shift -= 8) message.append(char(length >> shift));
    return message + body;
}

const QByteArray kAskForCleartextPassword = withLength('R', QByteArray("\0\0\0\3", 4));
constexpr char kRefusalFields[] =
    "SFATAL\0VFATAL\0C28P01\0Mpassword authentication failed for user \"vek\"\0";
const QByteArray kPasswordRefused =
    withLength('E', QByteArray(kRefusalFields, sizeof kRefusalFields));

}  // namespace

FakeServer::FakeServer(Behaviour behaviour, const char* loopbackAddress, int port) {
    listen(loopbackAddress, port);
    // A silent server needs no thread: the kernel completes the handshake of
    // a listening socket, and nobody ever reads.
    if (behaviour == Behaviour::RefusesSsl) thread_ = std::thread([this] { answerOnce(); });
}

FakeServer::FakeServer(const QString& certificateFile, const QString& keyFile) {
    listen("127.0.0.1", 0);
    // A client that hangs up makes the server's next write fail, not kill
    // the test.
    std::signal(SIGPIPE, SIG_IGN);
    thread_ = std::thread(
        [this, certificateFile, keyFile] { askForPasswords(certificateFile, keyFile); });
}

void FakeServer::listen(const char* loopbackAddress, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    if (::inet_pton(AF_INET, loopbackAddress, &address.sin_addr) != 1 ||
        ntohl(address.sin_addr.s_addr) >> 24 != 127)
        throw std::runtime_error("fake server: no loopback address");
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("fake server: cannot listen on the loopback");
    port_ = ntohs(address.sin_port);
}

void FakeServer::answerOnce() {
    const int peer = ::accept(listener_, nullptr, nullptr);
    if (peer < 0) return;
    char request[8];
    if (::recv(peer, request, sizeof request, MSG_WAITALL) == sizeof request) {
        (void)::send(peer, "N", 1, 0);
        while (::recv(peer, request, sizeof request, 0) > 0) {
        }
    }
    ::close(peer);
}

// Every client in turn (libpq may come more than once): 'S' to its SSL
// request, the TLS handshake, then its start-up packet, the request for a
// clear-text password and whatever answer it gives, all recorded, and a
// refusal.
void FakeServer::askForPasswords(const QString& certificateFile, const QString& keyFile) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(context, QFile::encodeName(certificateFile).constData());
    SSL_CTX_use_PrivateKey_file(context, QFile::encodeName(keyFile).constData(), SSL_FILETYPE_PEM);
    for (int peer; (peer = ::accept(listener_, nullptr, nullptr)) >= 0; ::close(peer)) {
        const timeval limit{10, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char request[8];
        if (::recv(peer, request, sizeof request, MSG_WAITALL) != sizeof request ||
            ::send(peer, "S", 1, MSG_NOSIGNAL) != 1)
            continue;
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, peer);
        if (SSL_accept(ssl) == 1) {
            const QByteArray startup = readMessage(ssl, false);
            record(startup);
            if (!startup.isEmpty() && SSL_write(ssl, kAskForCleartextPassword.constData(),
                                                int(kAskForCleartextPassword.size())) > 0) {
                record(readMessage(ssl, true));
                SSL_write(ssl, kPasswordRefused.constData(), int(kPasswordRefused.size()));
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
    }
    SSL_CTX_free(context);
}

void FakeServer::record(const QByteArray& bytes) {
    const std::lock_guard lock(mutex_);
    received_ += bytes;
}

QByteArray FakeServer::received() const {
    const std::lock_guard lock(mutex_);
    return received_;
}

FakeServer::~FakeServer() {
    ::shutdown(listener_, SHUT_RDWR);  // wakes a thread still waiting in accept
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

}  // namespace pgtest
