// Load on the local API over real loopback sockets:
//   BM_PostThroughput   POST /v1/activities from several keep-alive clients
//                       (items_per_second = POSTs per second over all clients)
//   BM_EventLatency     time from sending a POST to its "activity.updated"
//                       event reaching each of 100 open event streams
//                       (p50_us, p99_us over every subscriber and POST)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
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

// Reads one answer with a Content-Length; gives its status, or 0 on failure.
// `buffer` keeps bytes that arrived beyond the answer.
int read_answer(int fd, std::string& buffer) {
  for (;;) {
    const std::size_t head_end = buffer.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      const std::size_t length_at = buffer.find("Content-Length: ");
      std::size_t length = 0;
      if (length_at != std::string::npos && length_at < head_end) {
        length = std::strtoul(buffer.c_str() + length_at + 16, nullptr, 10);
      }
      if (buffer.size() >= head_end + 4 + length) {
        const int status = std::atoi(buffer.c_str() + 9);
        buffer.erase(0, head_end + 4 + length);
        return status;
      }
    }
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

// One server for all client threads of a run.
test::RunningApi& shared_api() {
  static test::RunningApi api;
  return api;
}

void BM_PostThroughput(benchmark::State& state) {
  test::RunningApi& api = shared_api();
  const int fd = connect_to(api.port());
  // Each client writes its own ids, so every POST replaces one of its 8 cards
  // after the first round; the store stays at its working size.
  std::vector<std::string> requests;
  for (int i = 0; i < 8; ++i) {
    requests.push_back(post_request(
        api, R"({"id":"t)" + std::to_string(state.thread_index()) + "-" + std::to_string(i) +
                 R"(","source":"bench","title":"Build","subtitle":"step 3 of 7","progress":0.4,"template":"progress"})"));
  }
  std::string buffer;
  std::size_t n = 0;
  for (auto _ : state) {
    if (!send_all(fd, requests[n++ % requests.size()]) || read_answer(fd, buffer) / 100 != 2) {
      state.SkipWithError("request failed");
      break;
    }
  }
  ::close(fd);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PostThroughput)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

void BM_EventLatency(benchmark::State& state) {
  const int subscribers = static_cast<int>(state.range(0));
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
    event.events = EPOLLIN;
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
        // One read per wake-up: an event is far smaller than `sink`.
        ::recv(streams[index], sink, sizeof sink, MSG_DONTWAIT);
        if (!seen[index]) {
          seen[index] = true;
          --remaining;
          samples.push_back(std::chrono::duration<double, std::micro>(now - sent).count());
        }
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

}  // namespace
}  // namespace pivra
