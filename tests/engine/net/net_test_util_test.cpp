/*
 * Implements the loopback helpers. The recorders copy each net message into a vector, and the
 * capture also runs its hook. The pump polls until a condition holds or a starvation-free clock
 * runs out. The scripted HTTP server uses its own thread, which accepts up to the given number of
 * connections one after another. For each it reads and records the request, then sends the
 * script's chunks, each held back until Acknowledge reports the earlier bytes seen. Stop wakes
 * every wait and joins; the destructor closes the listener only afterwards.
 */
#include "tests/engine/net/net_test_util.h"
#include "tests/support/unstarved_clock.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace nettest {

void RecordingFramework::OnNetMessage(uint8_t connectID, int32_t client, int32_t type,
                                      int32_t len, uint8_t* data) {
  lastConnectID = connectID;
  // A null data pointer records an empty string whatever len says; otherwise exactly len bytes are
  // copied, zero bytes included.
  messages.push_back({client, type, data ? std::string(reinterpret_cast<char*>(data), len) : "", true});
}

void RecordingCapture::OnNetMessage(int32_t client, int32_t type, int32_t len, uint8_t* data) {
  messages.push_back({client, type, data ? std::string(reinterpret_cast<char*>(data), len) : "", false});
  // The hook runs after the push, so it already finds its message at the back of messages.
  if (hook) hook(messages.back());
}

std::string RecordingCapture::Data(int32_t client) const {
  std::string all;
  for (const Message& m : messages) {
    // Joined in arrival order, so data split over several messages comes back as one string.
    if (m.type == ZNET_MSG_DATA && m.client == client) all += m.data;
  }
  return all;
}

int RecordingCapture::Count(int32_t type) const {
  int n = 0;
  for (const Message& m : messages) n += (m.type == type);
  return n;
}

bool PumpUntil(const std::function<void()>& poll, const std::function<bool()>& done,
               int timeoutMs) {
  // Counted on a clock that a busy machine does not stretch: a slow machine is not a fault.
  const int64_t start = UnstarvedNowNs();
  // done is tested before the clock, so a condition already true returns true even with timeoutMs
  // 0; rounds count from 1, so the first yield comes after 64 polls.
  for (uint32_t round = 1; !done(); ++round) {
    if (UnstarvedMsSince(start) > timeoutMs) return false;
    poll();
    // Now and then the processor goes to the peer's thread, when there is one; not every
    // round: on a busy machine a yield can wait out every other program's time slice, and
    // a transfer of megabytes read a kilobyte a round then took minutes.
    if (round % 64 == 0) sched_yield();
  }
  return true;
}

bool PumpUntil(ClassZConnect& conn, const std::function<bool()>& done, int timeoutMs) {
  return PumpUntil([&] { conn.CheckSockets(nullptr); }, done, timeoutMs);
}

int CountOpenFds() {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  int n = 0;
  while (readdir(dir)) ++n;
  closedir(dir);
  return n;
}

namespace {

int ListenLoopback(uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed port lets the system choose a free one, which getsockname then reads back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    std::abort();
  }
  port = ntohs(a.sin_port);
  return fd;
}

// Content-Length of a request header, -1 when absent.
long RequestBodyLength(const std::string& header) {
  const std::string key = "Content-Length: ";
  const size_t at = header.find(key);
  // Only this exact spelling is found; atol stops at the line end, so "Content-Length: 12\r\n"
  // gives 12.
  return at == std::string::npos ? -1 : std::atol(header.c_str() + at + key.size());
}

}  // namespace

uint16_t ClosedPort() {
  uint16_t port = 0;
  close(ListenLoopback(port));
  return port;
}

LoopbackServer::LoopbackServer(Script script, int connections)
    : script_(std::move(script)), connections_(connections) {
  listener_ = ListenLoopback(port_);
  // Listening starts before the thread, so a client may connect as soon as Port() is known; up to
  // 64 connections queue until Run accepts them.
  listen(listener_, 64);
  thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  Stop();
  close(listener_);
}

void LoopbackServer::Stop() {
  stop_ = true;
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> LoopbackServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackServer::Acknowledge(size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  acknowledged_ = bytes;
  cv_.notify_all();
}

void LoopbackServer::Run() {
  for (int c = 0; c < connections_ && !stop_; ++c) {
    int fd = -1;
    while (!stop_ && fd < 0) {
      pollfd p{listener_, POLLIN, 0};
      // The 20 ms poll keeps stop_ checked while no client comes.
      if (poll(&p, 1, 20) > 0) fd = accept(listener_, nullptr, nullptr);
    }
    if (fd < 0) return;
    Serve(fd);
  }
}

void LoopbackServer::Serve(int fd) {
  std::string request;
  if (!script_.closeAtOnce && script_.readRequest) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // a client gone
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
      const size_t end = request.find("\r\n\r\n");
      if (end != std::string::npos) {
        const long body = RequestBodyLength(request.substr(0, end));
        // Stops once the header and its body are in, or at the header when there is no
        // Content-Length: a header ending at 100 with body 10 stops at 114 bytes.
        if (body < 0 || request.size() >= end + 4 + static_cast<size_t>(body)) break;
      }
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      // Zero means the peer closed; what was read so far is recorded as the request.
      if (got <= 0) break;
      request.append(buffer, static_cast<size_t>(got));
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    // Reset per connection, so acknowledgements from an earlier one release nothing here.
    acknowledged_ = 0;
  }
  if (script_.closeAtOnce) {
    close(fd);
    return;
  }
  size_t sent = 0;
  for (const std::string& chunk : script_.chunks) {
    {
      // The next chunk waits until the client has seen every byte before it, so each
      // arrives in a poll of its own.
      std::unique_lock<std::mutex> lock(mutex_);
      // sent is the size of all earlier chunks, so the first chunk goes at once; after chunks of 5
      // and 3 bytes, the third waits for Acknowledge(8). After 60 s it goes anyway.
      cv_.wait_for(lock, std::chrono::seconds(60), [&] { return stop_ || acknowledged_ >= sent; });
    }
    if (stop_) break;
    size_t off = 0;
    while (off < chunk.size()) {
      const ssize_t n = send(fd, chunk.data() + off, chunk.size() - off, MSG_NOSIGNAL);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    // Counts the whole chunk even when send stopped early.
    sent += chunk.size();
  }
  if (script_.end == End::kHold) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Holding blocks this thread, so no further connection is accepted until Stop.
    cv_.wait(lock, [&] { return stop_.load(); });
  }
  if (script_.end == End::kReset) {
    linger l{1, 0};
    // Linger on with zero time makes close send a reset instead of an orderly end.
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  close(fd);
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

}  // namespace nettest
