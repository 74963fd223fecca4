// A small HTTP/1.1 server on 127.0.0.1 for the web client's tests: it listens on a free port,
// answers one request per connection from a table of routes and records what it received.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace qvtest {

// One parsed request as a handler gets it and as Last returns it. Path keeps its query string, and
// Headers holds the raw lines without the request line.
struct THttpRequestSeen {
  std::string Method, Path, Headers, Body;
};

struct THttpAnswer {
  int Status = 200;
  std::string Reason = "OK";
  std::string Headers;  // extra header lines, each ending in "\r\n"
  std::string Body;
  bool ContentLength = true;  // without it the body ends with the connection
  int DelayMs = 0;            // waits before answering
};

// Runs a single thread that accepts and answers connections one after another, so a slow handler
// or a long DelayMs holds up the next client. Routes and the last request are shared with the
// test's thread under FLock.
class TLocalHttpServer {
 public:
  using THandler = std::function<THttpAnswer(const THttpRequestSeen&)>;

  TLocalHttpServer() {
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port. getsockname reads the choice back, and FPort stays
    // 0 if bind or listen fails, which is what Listening tests.
    addr.sin_port = 0;
    if (bind(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(FSocket, 16) == 0) {
      socklen_t len = sizeof addr;
      getsockname(FSocket, reinterpret_cast<sockaddr*>(&addr), &len);
      FPort = ntohs(addr.sin_port);
      // Started last, so the thread finds a listening socket and a known port.
      FThread = std::thread([this] { Serve(); });
    }
  }
  ~TLocalHttpServer() {
    // The order matters: the flag ends the waits in the thread, join waits until it has left the
    // socket alone, and only then is the socket closed.
    FStop = true;
    if (FThread.joinable()) FThread.join();
    close(FSocket);
  }

  bool Listening() const { return FPort != 0; }
  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(FPort) + path; }
  void On(const std::string& path, THandler handler) {
    std::lock_guard<std::mutex> g(FLock);
    FRoutes[path] = std::move(handler);
  }
  THttpRequestSeen Last() {
    std::lock_guard<std::mutex> g(FLock);
    return FLast;
  }
  int Requests() const { return FRequests; }

 private:
  // Waits for the socket up to ms milliseconds, giving up when the server stops.
  bool WaitReadable(int fd, int ms) {
    // Polls in slices of 20 ms so that a change of FStop is noticed soon, even within a long wait.
    for (int waited = 0; waited < ms && !FStop; waited += 20) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }
  void Serve() {
    while (!FStop) {
      if (!WaitReadable(FSocket, 1 << 30)) continue;
      int fd = accept(FSocket, nullptr, nullptr);
      if (fd < 0) continue;
      Handle(fd);
      close(fd);
    }
  }
  void Handle(int fd) {
    std::string in;
    char buf[4096];
    size_t headEnd;
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
      if (!WaitReadable(fd, 5000)) return;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, size_t(n));
    }
    THttpRequestSeen req;
    // Keeps the line end before the blank line, so a request without header lines still has a
    // "\r\n" to find and gives empty Headers.
    std::string head = in.substr(0, headEnd + 2);
    size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    req.Method = head.substr(0, sp1);
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, which gives the six characters
    // "/a?x=1".
    req.Path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    req.Headers = head.substr(head.find("\r\n") + 2);
    size_t length = 0;
    for (const char* name : {"Content-Length: ", "content-length: "}) {
      size_t at = req.Headers.find(name);
      if (at != std::string::npos) length = std::stoul(req.Headers.substr(at + strlen(name)));
    }
    req.Body = in.substr(headEnd + 4);
    while (req.Body.size() < length) {
      if (!WaitReadable(fd, 5000)) return;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      req.Body.append(buf, size_t(n));
    }
    THandler handler;
    {
      // The request is recorded before the answer goes out, so a client holding its answer can
      // already see it in Last. The handler is copied and called after the lock is released, so it
      // may itself call On or Last.
      std::lock_guard<std::mutex> g(FLock);
      FLast = req;
      FRequests++;
      std::string path = req.Path.substr(0, req.Path.find('?'));
      auto it = FRoutes.find(path);
      if (it != FRoutes.end()) handler = it->second;
    }
    THttpAnswer a = handler ? handler(req) : THttpAnswer{404, "Not Found", "", "no route", true, 0};
    for (int waited = 0; waited < a.DelayMs && !FStop; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string out = "HTTP/1.1 " + std::to_string(a.Status) + " " + a.Reason + "\r\n" + a.Headers +
                      "Connection: close\r\n";
    // A HEAD answer states the length of the body it leaves out.
    if (a.ContentLength) out += "Content-Length: " + std::to_string(a.Body.size()) + "\r\n";
    out += "\r\n";
    if (req.Method != "HEAD") out += a.Body;
    size_t sent = 0;
    while (sent < out.size() && !FStop) {
      // send may take just a part, hence the loop. MSG_NOSIGNAL turns a client that has hung up
      // into an error return instead of a SIGPIPE that would end the test process.
      ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
  }

  int FSocket = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<int> FRequests{0};
  std::thread FThread;
  std::mutex FLock;
  std::map<std::string, THandler> FRoutes;
  THttpRequestSeen FLast;
};

}  // namespace qvtest
