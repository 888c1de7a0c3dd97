#pragma once
// A server that stops answering, for one client only: a TCP relay on a free
// loopback port in front of the test cluster, which passes the bytes both
// ways (SSL and all) until it is hung. From then on it moves no byte and
// takes no new connection, though the system still completes the TCP
// handshake of one that comes: as a server whose postmaster and backends
// were stopped (SIGSTOP). A cancel request sent to it then waits for ever.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class HangingProxy {
  public:
    explicit HangingProxy(int serverPort);
    // Closes every socket: whatever waits on the relay gets its answer.
    ~HangingProxy();
    HangingProxy(const HangingProxy&) = delete;
    HangingProxy& operator=(const HangingProxy&) = delete;

    int port() const { return port_; }
    void hang() { hung_ = true; }

  private:
    void acceptLoop();
    void relay(int client, int server);

    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> hung_{false};
    std::atomic<bool> closing_{false};
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace testsupport
