#pragma once
// A loopback TCP listener that plays a server which is not PostgreSQL as the
// client needs it: on 127.0.0.1 and a free port, or on another loopback
// address (Linux answers on all of 127.0.0.0/8) and a given port, so that
// several of them stand for the addresses of one host.
#include <QByteArray>
#include <QString>
#include <mutex>
#include <thread>

namespace pgtest {

class FakeServer {
  public:
    enum class Behaviour {
        Silent,      // the connection is made, nothing is ever answered
        RefusesSsl,  // answers the SSL request with 'N', as a server without SSL
    };
    explicit FakeServer(Behaviour behaviour, const char* loopbackAddress = "127.0.0.1",
                        int port = 0);
    // A server that takes TLS with this certificate and key, then asks every
    // client for its password in clear text, as pg_hba.conf's "password"
    // method does, and records all it is sent inside TLS.
    FakeServer(const QString& certificateFile, const QString& keyFile);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return port_; }
    // What clients sent after the TLS handshake (start-up packets,
    // passwords), all connections together.
    QByteArray received() const;

  private:
    void listen(const char* loopbackAddress, int port);
    void answerOnce();
    void askForPasswords(const QString& certificateFile, const QString& keyFile);
    void record(const QByteArray& bytes);

    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    QByteArray received_;
    std::thread thread_;
};

}  // namespace pgtest
