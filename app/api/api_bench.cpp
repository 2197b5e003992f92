// Load on the local API over real loopback sockets:
//   BM_PostRate/N        POST /v1/activities from N keep-alive connections,
//                        each sending its next request once the answer came
//                        (posts_per_s over all connections)
//   BM_NginxPostRate/N   the same requests to another server on loopback,
//                        PIVRA_BENCH_OTHER_PORT (skipped when unset): the
//                        script starts nginx answering a fixed 201 there
//   BM_EventLatency/N    time from sending a POST to its "activity.updated"
//                        event reaching each of N open event streams
//                        (p50_us, p99_us, max_us over every stream and POST);
//                        a stream counts as reached when its socket becomes
//                        readable, so the one client thread's own reads of
//                        the other streams do not count

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/api/api_test_support.h"

namespace pivra {
namespace {

using Clock = std::chrono::steady_clock;

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Takes one whole answer (with a Content-Length) off the front of `buffer`;
// its status, or 0 when it has not wholly arrived yet.
int take_answer(std::string& buffer) {
  const std::size_t head_end = buffer.find("\r\n\r\n");
  if (head_end == std::string::npos) return 0;
  std::size_t length = 0;
  for (const char* name : {"Content-Length: ", "content-length: "}) {
    const std::size_t at = buffer.find(name);
    if (at != std::string::npos && at < head_end) {
      length = std::strtoul(buffer.c_str() + at + 16, nullptr, 10);
    }
  }
  if (buffer.size() < head_end + 4 + length) return 0;
  const int status = std::atoi(buffer.c_str() + 9);
  buffer.erase(0, head_end + 4 + length);
  return status;
}

// Reads until one whole answer has arrived; its status, 0 on failure.
int read_answer(int fd, std::string& buffer) {
  for (;;) {
    if (const int status = take_answer(buffer)) return status;
    char chunk[16384];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return 0;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string post_request(const test::RunningApi& api, const std::string& body) {
  return "POST /v1/activities HTTP/1.1\r\nHost: " + api.host() + "\r\nAuthorization: Bearer " +
         api.token() + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The request of connection `n`: 16 cards in turn, so the store stays at its
// working size and every POST replaces one.
std::string card_request(const test::RunningApi& api, int n) {
  return post_request(api, R"({"id":"t)" + std::to_string(n % 16) +
                               R"(","source":"bench","title":"Build","subtitle":"step 3 of 7","progress":0.4,"template":"progress"})");
}

void allow_open_files(rlim_t wanted) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min(std::max(limit.rlim_cur, wanted), limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// One server for the runs that need no event stream.
test::RunningApi& shared_api() {
  static test::RunningApi api;
  return api;
}

struct LoadConnection {
  int fd = -1;
  std::string request;
  std::string buffer;
};

// Keeps `connections` keep-alive connections busy for a warm-up and then for
// `measured`; gives the answers per second over the measured span, or a
// negative number when a request failed.
double drive_posts(std::uint16_t port, int connections, const test::RunningApi& api,
                   std::chrono::milliseconds measured) {
  const int workers = std::min(connections, 4);
  std::atomic<int> phase{0};  // 0 warm-up, 1 measured, 2 over
  std::atomic<long> answered{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      const int poller = ::epoll_create1(0);
      std::vector<LoadConnection> mine;
      for (int c = w; c < connections; c += workers) {
        mine.push_back({connect_to(port), card_request(api, c), {}});
      }
      for (std::size_t i = 0; i < mine.size(); ++i) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = i;
        ::epoll_ctl(poller, EPOLL_CTL_ADD, mine[i].fd, &event);
        if (!send_all(mine[i].fd, mine[i].request)) failed = true;
      }
      long counted = 0;
      std::vector<epoll_event> ready(mine.size());
      char chunk[16384];
      while (phase.load(std::memory_order_relaxed) < 2 && !failed) {
        const int n = ::epoll_wait(poller, ready.data(), static_cast<int>(ready.size()), 100);
        const bool counting = phase.load(std::memory_order_relaxed) == 1;
        for (int k = 0; k < n; ++k) {
          auto& connection = mine[ready[static_cast<std::size_t>(k)].data.u64];
          const ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, 0);
          if (got <= 0) {
            failed = true;
            break;
          }
          connection.buffer.append(chunk, static_cast<std::size_t>(got));
          while (const int status = take_answer(connection.buffer)) {
            if (status / 100 != 2) failed = true;
            if (counting) ++counted;
            if (!send_all(connection.fd, connection.request)) failed = true;
          }
        }
      }
      answered += counted;
      for (auto& connection : mine) ::close(connection.fd);
      ::close(poller);
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto start = Clock::now();
  phase = 1;
  std::this_thread::sleep_for(measured);
  phase = 2;
  const auto end = Clock::now();
  for (auto& thread : threads) thread.join();
  if (failed) return -1;
  return static_cast<double>(answered.load()) / std::chrono::duration<double>(end - start).count();
}

void report_rate(benchmark::State& state, std::uint16_t port) {
  const int connections = static_cast<int>(state.range(0));
  allow_open_files(static_cast<rlim_t>(4 * connections + 256));
  double rate = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    rate = drive_posts(port, connections, shared_api(), std::chrono::milliseconds(2000));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  if (rate < 0) {
    state.SkipWithError("request failed");
    return;
  }
  state.counters["posts_per_s"] = rate;
}

void BM_PostRate(benchmark::State& state) { report_rate(state, shared_api().port()); }
BENCHMARK(BM_PostRate)->Arg(1)->Arg(8)->Arg(64)->Arg(256)->Iterations(1)->UseManualTime();

void BM_NginxPostRate(benchmark::State& state) {
  const char* port = std::getenv("PIVRA_BENCH_OTHER_PORT");
  if (port == nullptr) {
    state.SkipWithError("PIVRA_BENCH_OTHER_PORT is not set");
    for (auto _ : state) {
    }
    return;
  }
  report_rate(state, static_cast<std::uint16_t>(std::atoi(port)));
}
BENCHMARK(BM_NginxPostRate)->Arg(1)->Arg(8)->Arg(64)->Arg(256)->Iterations(1)->UseManualTime();

void BM_EventLatency(benchmark::State& state) {
  const int subscribers = static_cast<int>(state.range(0));
  allow_open_files(static_cast<rlim_t>(2 * subscribers + 256));
  test::RunningApi api;
  const std::string stream_request = "GET /v1/events HTTP/1.1\r\nHost: " + api.host() +
                                     "\r\nAuthorization: Bearer " + api.token() + "\r\n\r\n";
  const int poller = ::epoll_create1(0);
  std::vector<int> streams;
  for (int i = 0; i < subscribers; ++i) {
    const int fd = connect_to(api.port());
    send_all(fd, stream_request);
    // The response head: read until the empty line.
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head += c;
    epoll_event event{};
    // Edge-triggered: each arrival reports once, read or not.
    event.events = EPOLLIN | EPOLLET;
    event.data.u32 = static_cast<std::uint32_t>(i);
    ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event);
    streams.push_back(fd);
  }
  const int client = connect_to(api.port());
  const std::string request =
      post_request(api, R"({"id":"lat","title":"Build","subtitle":"waiting for review"})");
  std::string buffer;
  std::vector<double> samples;
  std::vector<epoll_event> ready(static_cast<std::size_t>(subscribers));
  char sink[65536];
  for (auto _ : state) {
    const auto sent = Clock::now();
    send_all(client, request);
    // One event per POST; each stream counts as served at its first bytes.
    std::vector<bool> seen(static_cast<std::size_t>(subscribers), false);
    int remaining = subscribers;
    while (remaining > 0) {
      const int n = ::epoll_wait(poller, ready.data(), subscribers, 5000);
      if (n <= 0) break;
      const auto now = Clock::now();
      for (int k = 0; k < n; ++k) {
        const auto index = ready[static_cast<std::size_t>(k)].data.u32;
        if (!seen[index]) {
          seen[index] = true;
          --remaining;
          samples.push_back(std::chrono::duration<double, std::micro>(now - sent).count());
        }
      }
    }
    // Drained before the next POST, outside the measured span.
    for (int fd : streams) {
      while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
      }
    }
    if (read_answer(client, buffer) / 100 != 2 || remaining > 0) {
      state.SkipWithError("event did not arrive");
      break;
    }
  }
  std::sort(samples.begin(), samples.end());
  if (!samples.empty()) {
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
    state.counters["max_us"] = samples.back();
  }
  ::close(client);
  for (int fd : streams) ::close(fd);
  ::close(poller);
}
BENCHMARK(BM_EventLatency)->Arg(100)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventLatency)->Arg(1000)->Iterations(500)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pivra
