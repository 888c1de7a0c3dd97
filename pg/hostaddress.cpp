/*
 * Checks that a server value names one host and resolves it to numeric addresses within the
 * connect deadline. An IP address comes back unchanged. A name goes to getaddrinfo on a detached
 * thread, which fills a shared Lookup under its mutex and signals it. The caller waits in short
 * slices, so a stop or the deadline ends its wait while the thread runs on. Shared ownership keeps
 * the Lookup alive for whichever side ends last.
 */
#include "hostaddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <QList>
#include <QStringView>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "db_error.h"
#include "waiting.h"

namespace pg {
namespace {

using Clock = std::chrono::steady_clock;
// Longest time a stop request may go unnoticed while the look-up runs.
constexpr auto kSlice = std::chrono::milliseconds(50);
// The DNS limits on a whole name and on one dot-separated label.
constexpr int kMaxHostNameLength = 253;
constexpr int kMaxLabelLength = 63;

// inet_pton reads up to a NUL: a text with one inside is no address.
bool isIpAddress(const QByteArray& text) {
    unsigned char address[sizeof(in6_addr)];
    return !text.contains('\0') && (inet_pton(AF_INET, text.constData(), address) == 1 ||
                                    inet_pton(AF_INET6, text.constData(), address) == 1);
}

bool isLabelCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'_';
}

bool isHostName(const QString& text) {
    if (text.size() > kMaxHostNameLength) return false;
    for (const QStringView label : QStringView(text).split(u'.')) {
        if (label.isEmpty() || label.size() > kMaxLabelLength) return false;
        for (const QChar c : label)
            if (!isLabelCharacter(c)) return false;
    }
    return true;
}

// A look-up that the caller may stop waiting for: the thread owns its share
// of the result and finishes on its own.
struct Lookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int status = 0;
    std::vector<QByteArray> addresses;
};

void lookUp(const std::shared_ptr<Lookup>& lookup, const QByteArray& name) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(name.constData(), nullptr, &hints, &found);
    std::vector<QByteArray> addresses;
    for (const addrinfo* entry = found; status == 0 && entry; entry = entry->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0,
                        NI_NUMERICHOST) != 0)
            continue;
        if (std::find(addresses.begin(), addresses.end(), QByteArray(text)) == addresses.end())
            addresses.emplace_back(text);
    }
    if (found) freeaddrinfo(found);
    // Results are published under the mutex with done set last, so a waiter that sees done also
    // sees the status and addresses.
    const std::lock_guard lock(lookup->mutex);
    lookup->status = status;
    lookup->addresses = std::move(addresses);
    lookup->done = true;
    lookup->finished.notify_all();
}

}  // namespace

QString whyNotOneHost(const QString& server) {
    if (server.isEmpty()) return QStringLiteral("is empty");
    if (server.startsWith(u'/') || server.startsWith(u'@'))
        return QStringLiteral("names a folder of local sockets");
    if (server.contains(u',')) return QStringLiteral("lists several hosts");
    if (isIpAddress(server.toUtf8()) || isHostName(server)) return QString();
    return QStringLiteral("is no host name or IP address");
}

std::vector<QByteArray> addressesOf(const QString& host, Deadline deadline) {
    const QByteArray name = host.toUtf8();
    if (isIpAddress(name)) return {name};
    auto lookup = std::make_shared<Lookup>();
    // The thread holds its own copies of the Lookup pointer and the name, so a caller that throws
    // below leaves it nothing dangling.
    std::thread([lookup, name] { lookUp(lookup, name); }).detach();
    std::unique_lock lock(lookup->mutex);
    // In slices, so that a stop the user asks for gives the look-up up at once.
    while (!lookup->finished.wait_until(lock, std::min(deadline, Clock::now() + kSlice),
                                        [&] { return lookup->done; })) {
        // Stop is checked before the deadline, so a stop late in the wait raises Stopped rather
        // than the time-out.
        if (waiting().stopRequested()) throw Stopped();
        if (Clock::now() >= deadline)
            throw DbError(QStringLiteral("could not translate host name \"%1\" to address: no "
                                         "answer within the connect time-out")
                              .arg(host));
    }
    if (lookup->status != 0 || lookup->addresses.empty())
        throw DbError(QStringLiteral("could not translate host name \"%1\" to address: %2")
                          .arg(host, QString::fromUtf8(gai_strerror(lookup->status))));
    return lookup->addresses;
}

}  // namespace pg
