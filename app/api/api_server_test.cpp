// The server under hostile and heavy load, over real loopback sockets:
// clients that never read, stalled event streams, many streams at once.
// Every check is on what arrives and on bounds, never on speed.

#include "app/api/api_server.h"

#include <poll.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/api/api_test_support.h"
#include "app/api/event_frame.h"

namespace pivra {
namespace {

using test::HttpAnswer;
using test::RunningApi;
using test::TestConnection;
using namespace std::chrono_literals;

constexpr int kTinyReceiveBuffer = 4096;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers' own memory hides ours
#else
constexpr bool kSanitized = false;
#endif

// Raises this process's limit of open files towards `wanted`; gives the
// limit now in force.
rlim_t allow_open_files(rlim_t wanted) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < wanted) {
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur;
}

// The "VmHWM" or "VmRSS" line of /proc/self/status, in KiB.
long status_kib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

// True once the server has reset or closed the connection, seen without
// reading anything from it (a client that does not read learns it so).
bool wait_for_reset(const TestConnection& connection, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    pollfd poller{connection.fd(), 0, 0};
    if (::poll(&poller, 1, 100) > 0 && (poller.revents & (POLLHUP | POLLERR)) != 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// True once the server has reset or closed the connection. Meanwhile the
// client goes on sending `request` whenever the socket takes more and never
// reads: a server slowed down by a busy machine may have answered everything
// sent so far into its buffers, and only a client that keeps pushing is sure
// to leave it stuck in a write.
bool keep_pipelining_until_reset(const TestConnection& connection, const std::string& request,
                                 std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t offset = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd poller{connection.fd(), POLLOUT, 0};
    if (::poll(&poller, 1, 100) <= 0) continue;
    if ((poller.revents & (POLLHUP | POLLERR)) != 0) return true;
    if ((poller.revents & POLLOUT) == 0) continue;
    const ssize_t n = ::send(connection.fd(), request.data() + offset, request.size() - offset,
                             MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return true;  // reset or closed by the server
    }
    offset = (offset + static_cast<std::size_t>(n)) % request.size();
  }
  return false;
}

// Sends `request` again and again without reading until the server takes no
// more for a second (or drops the connection); gives how many went out whole.
int pipeline_until_blocked(TestConnection& connection, const std::string& request) {
  int sent = 0;
  std::size_t offset = 0;
  for (;;) {
    pollfd poller{connection.fd(), POLLOUT, 0};
    if (::poll(&poller, 1, 1000) <= 0 || (poller.revents & POLLOUT) == 0) return sent;
    const ssize_t n = ::send(connection.fd(), request.data() + offset, request.size() - offset,
                             MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return sent;
    }
    offset += static_cast<std::size_t>(n);
    if (offset == request.size()) {
      offset = 0;
      ++sent;
    }
  }
}

std::string health_request(const RunningApi& api) { return api.request("GET", "/v1/health"); }

TEST(ApiServerUnderLoad, ClientThatPipelinesWithoutReadingHoldsUpNoOne) {
  // One serving thread: whatever blocks it blocks every other client.
  ApiStartOptions options;
  options.port = 0;
  options.threads = 1;
  options.write_limit = 2s;
  RunningApi api(options);

  const std::string body = R"({"id":"pushy","title":"again"})";
  const std::string request =
      api.request("POST", "/v1/activities",
                  "Content-Type: application/json\r\nExpect: 100-continue\r\n", body);
  TestConnection hostile(api.port(), kTinyReceiveBuffer);
  ASSERT_TRUE(hostile.connected());
  EXPECT_GT(pipeline_until_blocked(hostile, request), 10);

  for (int i = 0; i < 9; ++i) {
    TestConnection client(api.port());
    auto answer = client.exchange(health_request(api), 10s);
    ASSERT_TRUE(answer) << "health check " << i << " was not answered";
    EXPECT_EQ(answer->status, 200);
  }
  auto created = api.send(api.json_request("POST", "/v1/activities", R"({"title":"meanwhile"})"));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->status, 201);

  // Stuck past the write limit, the hostile connection is dropped.
  EXPECT_TRUE(keep_pipelining_until_reset(hostile, request, 120s));
}

// Frames ("...\n\n") of an event stream's payload, in order.
std::vector<std::string> split_frames(const std::string& payload) {
  std::vector<std::string> frames;
  std::size_t start = 0;
  for (std::size_t end; (end = payload.find("\n\n", start)) != std::string::npos; start = end + 2) {
    frames.push_back(payload.substr(start, end + 2 - start));
  }
  return frames;
}

TEST(ApiServerUnderLoad, PromptReadersAmongStalledStreamsGetEveryEvent) {
  constexpr int kStalled = 50;
  const rlim_t files = allow_open_files(2 * (1000 + kStalled) + 200);
  const int prompt = static_cast<int>(std::min<rlim_t>(1000, (files - 200) / 2 - kStalled));
  ASSERT_GE(prompt, 100) << "too few open files allowed";

  RunningApi api;
  std::vector<TestConnection> stalled;
  std::vector<TestConnection> readers;
  for (int i = 0; i < kStalled + prompt; ++i) {
    auto& connection = i < kStalled ? stalled.emplace_back(api.port(), kTinyReceiveBuffer)
                                    : readers.emplace_back(api.port());
    auto head = test::open_event_stream(api, connection);
    ASSERT_TRUE(head) << i;
    ASSERT_EQ(head->status, 200);
  }
  // What the store announces, read beside the streams as the reference.
  auto reference = api.store->subscribe();

  // Rounds of 100 new activities: past 32 each one also evicts the oldest,
  // so a round announces up to 200 events and the burst 568 in all. Between
  // rounds the readers catch up; within one, nobody may lose anything.
  std::string expected;
  std::vector<std::string> payloads(readers.size());
  TestConnection client(api.port());
  int next_id = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 100; ++i) {
      auto created = client.exchange(
          api.json_request("POST", "/v1/activities",
                           R"({"id":"n)" + std::to_string(next_id++) +
                               R"(","title":"Build","subtitle":"step 3 of 7 on the way"})"),
          10s);
      ASSERT_TRUE(created);
      ASSERT_EQ(created->status, 201);
    }
    for (auto got = reference.try_recv(); !std::holds_alternative<Empty>(got);
         got = reference.try_recv()) {
      ASSERT_TRUE(std::holds_alternative<ServerEvent>(got));
      append_api_event(expected, std::get<ServerEvent>(got));
    }
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (std::size_t r = 0; r < readers.size(); ++r) {
      while (payloads[r].size() < expected.size() && readers[r].read_some(deadline)) {
        payloads[r] += test::dechunk(readers[r].buffer());
      }
      ASSERT_EQ(payloads[r], expected) << "reader " << r << " in round " << round;
    }
  }
  EXPECT_EQ(split_frames(expected).size(), 568u);

  // A stalled stream lost its oldest events, never its newest, and what it
  // kept arrives whole and in order.
  const std::vector<std::string> all = split_frames(expected);
  for (int s = 0; s < kStalled; s += 7) {
    std::string payload;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!payload.ends_with(all.back()) && stalled[s].read_some(deadline)) {
      payload += test::dechunk(stalled[s].buffer());
    }
    const std::vector<std::string> kept = split_frames(payload);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), all.back()) << "stalled stream " << s;
    std::size_t at = 0;
    for (const auto& frame : kept) {
      while (at < all.size() && all[at] != frame) ++at;
      ASSERT_LT(at, all.size()) << "stalled stream " << s << " got a frame out of order";
      ++at;
    }
  }
}

TEST(ApiServerUnderLoad, StalledStreamsUnderLargeEventsStayBoundedAndEnd) {
  ApiStartOptions options;
  options.port = 0;
  options.write_limit = 5s;  // longer than the burst takes on a quiet machine
  RunningApi api(options);
  constexpr int kStalled = 20;
  std::vector<TestConnection> stalled;
  for (int i = 0; i < kStalled; ++i) {
    stalled.emplace_back(api.port(), kTinyReceiveBuffer);
    ASSERT_TRUE(test::open_event_stream(api, stalled.back())) << i;
  }

  // Peak memory from here on: the kernel starts the high-water mark afresh.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kib("VmRSS");

  // 300 updates of eight cards, each with a 700,000-byte picture: 210 MB of
  // events, each sent to 20 streams that never read.
  std::string icon = "data:image/png;base64,";
  icon.resize(700000, 'A');
  TestConnection client(api.port());
  for (int i = 0; i < 300; ++i) {
    auto created = client.exchange(
        api.json_request("POST", "/v1/activities",
                         R"({"id":"big)" + std::to_string(i % 8) + R"(","title":"Photo","icon":")" +
                             icon + R"("})"),
        30s);
    ASSERT_TRUE(created) << i;
    ASSERT_EQ(created->status / 100, 2) << created->body.substr(0, 200);
  }
  // The bound: the store's broadcast holds its last 256 events (180 MB
  // here) whoever listens; each stream adds at most 4 MiB of queue and the
  // one write under way, and all of them share the same bytes.
  const long peak_mib = (status_kib("VmHWM") - before) / 1024;
  if (!kSanitized) {
    EXPECT_LT(peak_mib, 400) << "peak growth " << peak_mib << " MiB";
  }

  // Each stalled stream ends once its write is stuck past the limit.
  for (int i = 0; i < kStalled; ++i) EXPECT_TRUE(wait_for_reset(stalled[i], 60s)) << i;
  auto health = api.send(health_request(api));
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

}  // namespace
}  // namespace pivra
