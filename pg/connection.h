#pragma once
// A PostgreSQL connection profile: settings plus the libpq handle, connected on
// demand by the first query that opens on it. A connection goes to one host
// name or IP address, over TCP with SSL (sslmode=require, or verify-full
// when the settings name a certificate authority) and UTF-8, within
// one time-out for the look-up and all the host's addresses together. Settings
// reach libpq as keyword/value arrays only; nothing from the environment, a
// service or password file or the user's certificate folder shapes it.
#include <QString>
#include <cstdint>
#include <memory>

#include "connectionsettings.h"

struct pg_conn;

namespace pg {

class Connection {
  public:
    Connection(QString name, ConnectionSettings settings);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return name_; }
    const ConnectionSettings& settings() const { return settings_; }

    // A value that differs from the current one closes the connection first;
    // the same value changes nothing.
    void setServer(const QString& server);
    void setPort(int port);
    void setDatabase(const QString& database);
    void setConnectTimeout(int seconds);

    bool isConnected() const;
    // Connects with the current settings unless connected; raises DbError,
    // also, before anything is sent, for a server that is no single host.
    // Like every use but isConnected() and disconnect(), refused while lent.
    void ensureConnected();
    void disconnect();

    // For the query layer: the handle, connected first where there is none,
    // so that every query and save after a lost connection reconnects.
    pg_conn* liveHandle();
    // Called by the query layer after a failure: a broken link is dropped so
    // that the next open reconnects.
    void dropIfBroken();
    // Counts the links made so far: work that must stay on one link (a
    // transaction) sees by it that the link it began on was lost.
    std::uint64_t linkNumber() const { return links_; }

    // A job on a thread of its own takes the connection for its run: it gets
    // a connection of its own with this one's name, settings and link, and
    // this one refuses every use meanwhile with a message that says so,
    // instead of two threads sharing one link. What the job made of it (a
    // new link, the settings the login pointed it at) comes back with it.
    std::unique_ptr<Connection> lend();
    void takeBack(std::unique_ptr<Connection> lent);
    bool isLent() const { return lent_; }

  private:
    void refuseWhileLent() const;

    QString name_;
    ConnectionSettings settings_;
    pg_conn* conn_ = nullptr;
    std::uint64_t links_ = 0;
    bool lent_ = false;
};

}  // namespace pg
