/*
 * Relays TCP bytes between each accepted loopback client and a new connection to the server port.
 * One thread accepts, and each client pair gets a relay thread of its own. Every loop rechecks the
 * hung_ and closing_ flags at least every 20 ms. Sockets and threads are gathered under the mutex
 * and released only in the destructor.
 */
#include "hangingproxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {
namespace {

// The longest a poll or sleep lasts before the loops check hung_ and closing_ again.
constexpr int kPollMilliseconds = 20;

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    return address;
}

bool readable(int socket) {
    pollfd watched{socket, POLLIN, 0};
    return ::poll(&watched, 1, kPollMilliseconds) > 0;
}

// Moves what one side sent to the other; false once either side closed.
bool pass(int from, int to) {
    char buffer[16384];
    const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
    // Zero means the peer closed and a negative value means an error; either one ends the relay.
    if (got <= 0) return false;
    for (ssize_t sent = 0; sent < got;) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE.
        // The loop repeats until a partial send has gone out whole.
        const ssize_t wrote = ::send(to, buffer + sent, size_t(got - sent), MSG_NOSIGNAL);
        if (wrote <= 0) return false;
        sent += wrote;
    }
    return true;
}

}  // namespace

HangingProxy::HangingProxy(int serverPort) : serverPort_(serverPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    // Port 0 lets the system pick a free port, which getsockname then reports.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("hanging proxy: cannot listen");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

HangingProxy::~HangingProxy() {
    closing_ = true;
    // The acceptor is joined before threads_ is walked, so no relay thread is added during the
    // joins. Sockets are closed only after no thread uses them.
    acceptor_.join();
    for (std::thread& thread : threads_) thread.join();
    for (int socket : sockets_) ::close(socket);
    ::close(listener_);
}

void HangingProxy::acceptLoop() {
    while (!closing_) {
        // While hung, the listener is not read, so connections the system completes wait
        // unaccepted in its backlog.
        if (hung_ || !readable(listener_)) {
            if (hung_) ::usleep(kPollMilliseconds * 1000);
            continue;
        }
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = loopback(serverPort_);
        ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        const std::lock_guard lock(mutex_);
        sockets_.insert(sockets_.end(), {client, server});
        threads_.emplace_back([this, client, server] { relay(client, server); });
    }
}

void HangingProxy::relay(int client, int server) {
    while (!closing_) {
        if (hung_) {
            ::usleep(kPollMilliseconds * 1000);
            continue;
        }
        pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(both, 2, kPollMilliseconds) <= 0) continue;
        // Any event, POLLHUP included, leads to a recv, which returns zero once that side has
        // closed.
        if ((both[0].revents && !pass(client, server)) ||
            (both[1].revents && !pass(server, client))) {
            // The other side learns of the close, as it would from the server.
            ::shutdown(client, SHUT_RDWR);
            ::shutdown(server, SHUT_RDWR);
            return;
        }
    }
}

}  // namespace testsupport
