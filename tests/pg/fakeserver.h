#pragma once
// A loopback TCP listener that plays a server which is not PostgreSQL as the
// client needs it: on 127.0.0.1 and a free port, or on another loopback
// address (Linux answers on all of 127.0.0.0/8) and a given port, so that
// several of them stand for the addresses of one host.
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
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return port_; }

  private:
    void answerOnce();
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace pgtest
