/*
 * Keeps the settings and a libpq handle that is opened only when first needed. ensureConnected
 * checks that the server is a single host, then looks up its addresses and connects to them under
 * one shared deadline, counting each link it makes. A setter given a new value closes the current
 * link. lend moves the handle into a new Connection and marks this one, so guarded calls throw
 * until takeBack swaps the handle back.
 */
#include "connection.h"

#include <libpq-fe.h>

#include <chrono>

#include "connect.h"
#include "db_error.h"

namespace pg {
namespace {

QString refusalOfServer(const QString& server) {
    return QStringLiteral(
               "The server \"%1\" %2; wTalvor connects only to one host name or IP address, "
               "over TCP with SSL")
        .arg(server.left(80), whyNotOneHost(server));
}

}  // namespace

Connection::Connection(QString name, ConnectionSettings settings)
    : name_(std::move(name)), settings_(std::move(settings)) {}

Connection::~Connection() { disconnect(); }

void Connection::refuseWhileLent() const {
    if (lent_)
        throw DbError(QStringLiteral("%1: the connection is in use by work that has not ended yet")
                          .arg(name_));
}

void Connection::setServer(const QString& server) {
    refuseWhileLent();
    if (server == settings_.server) return;
    disconnect();
    settings_.server = server;
}

void Connection::setPort(int port) {
    refuseWhileLent();
    if (port == settings_.port) return;
    disconnect();
    settings_.port = port;
}

void Connection::setDatabase(const QString& database) {
    refuseWhileLent();
    if (database == settings_.database) return;
    disconnect();
    settings_.database = database;
}

// Does not disconnect: the time-out only shapes the deadline of the next connect.
void Connection::setConnectTimeout(int seconds) {
    refuseWhileLent();
    settings_.connectTimeoutSeconds = seconds;
}

bool Connection::isConnected() const { return conn_ != nullptr; }

void Connection::ensureConnected() {
    refuseWhileLent();
    if (conn_) return;
    if (!whyNotOneHost(settings_.server).isEmpty())
        throw DbError(refusalOfServer(settings_.server));
    // One deadline covers both the look-up and the connect: with 10 seconds and a look-up that
    // takes 3, the addresses share the remaining 7.
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(settings_.connectTimeoutSeconds);
    conn_ = connectToAddresses(settings_, addressesOf(settings_.server, deadline), deadline);
    // Counted only after success, because connectToAddresses throws on any failure.
    ++links_;
}

pg_conn* Connection::liveHandle() {
    ensureConnected();
    return conn_;
}

void Connection::disconnect() {
    if (!conn_) return;
    PQfinish(conn_);
    conn_ = nullptr;
}

void Connection::dropIfBroken() {
    if (conn_ && PQstatus(conn_) == CONNECTION_BAD) disconnect();
}

std::unique_ptr<Connection> Connection::lend() {
    refuseWhileLent();
    auto lent = std::make_unique<Connection>(name_, settings_);
    // The swap leaves conn_ null here, so only the lent copy owns and finishes the handle.
    std::swap(lent->conn_, conn_);
    lent->links_ = links_;
    lent_ = true;
    return lent;
}

void Connection::takeBack(std::unique_ptr<Connection> lent) {
    // Normally finds no handle here; the swap then leaves the lent copy with null for its
    // destructor.
    disconnect();
    settings_ = lent->settings_;
    links_ = lent->links_;
    std::swap(conn_, lent->conn_);
    lent_ = false;
}

}  // namespace pg
