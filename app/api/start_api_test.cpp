/*
 * Starts real servers on loopback and checks them from outside: over HTTP with a chosen Host and
 * token, and by reading back the info file. The start tests put something in the way first, such
 * as a taken port, refused writes or an odd file at the info path, then check what the start
 * returned and left behind. The rotation and details tests work on an already running API.
 */
#include "app/api/start_api.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/api/api_test_support.h"
#include "core/testing/refused_writes.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;
using test::RunningApi;
using test::TempDir;

// A listening socket on 127.0.0.1:port; -1 when the port is taken. It reuses
// the address as the API's own listener does: closed connections of another
// program on the port (a minute of TIME_WAIT) stop neither of them.
int listen_on(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int reuse = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Either call can report a taken port: on Linux two sockets with SO_REUSEADDR may both bind
  // while neither listens, and then the second listen fails.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int health_status(std::uint16_t port, const std::string& host, const std::string& token) {
  test::TestConnection connection(port);
  auto answer = connection.exchange("GET /v1/health HTTP/1.1\r\nHost: " + host +
                                    "\r\nAuthorization: Bearer " + token + "\r\n\r\n");
  // 0 is no HTTP status, so a failed exchange shows up as a mismatch in the caller's check.
  return answer ? answer->status : 0;
}

TEST(StartApi, FallsBackToAFreePortWhile47800IsTaken) {
  // Whether this test or another program holds 47800, the API must move.
  // Another program may let it go at any moment, even while the API starts:
  // a start that got 47800 without this test holding it proves nothing and
  // is tried again.
  TempDir dir;
  auto store = std::make_shared<ActivityStore>();
  int holder = -1;
  Result<StartedApi> started = Error{"not started"};
  // With 50 ms between tries, 600 tries wait about 30 seconds before the test gives up.
  for (int tries = 0; tries < 600; ++tries) {
    holder = listen_on(kDefaultApiPort);
    started = start_api(store, nullptr, dir.path() / "api.json");
    // Stops when the result means something: this test holds the port, the start failed, or the
    // API moved because another program holds it. Going round again therefore implies `holder` is
    // -1, so no descriptor is lost.
    if (holder >= 0 || !started || started->info.port != kDefaultApiPort) break;
    // Overwriting the result drops the last handle, which stops the server.
    started = Error{"not started"};  // frees 47800 again
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(started) << started.error().message;
  const std::uint16_t port = started->info.port;
  EXPECT_NE(port, kDefaultApiPort);
  EXPECT_NE(port, 0);
  EXPECT_EQ(started->handle.state->port, port);
  const auto info = parse_api_info(test::read_file(dir.path() / "api.json"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->port, port);
  EXPECT_EQ(info->pid, static_cast<std::uint32_t>(::getpid()));
  // A literal rather than kApiVersion, so a change of version has to be made here too.
  EXPECT_EQ(info->version, "0.5.2");
  const std::string token = started->info.token;
  EXPECT_EQ(health_status(port, "127.0.0.1:" + std::to_string(port), token), 200);
  // Right token and right connection, but the Host names the default port instead of the bound
  // one, which is refused before anything is served.
  EXPECT_EQ(health_status(port, "127.0.0.1:47800", token), 403);
  EXPECT_EQ(api_details(true, &started->handle, dir.path()).port, port);
  if (holder >= 0) ::close(holder);
}

TEST(StartApi, KeepsAnUpperCaseTokenExactly) {
  TempDir dir;
  const std::string upper = "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
  // Port, pid and version here are stale on purpose; only the token should survive the start.
  ASSERT_TRUE(write_api_info(dir.path() / "api.json", {1, upper, 1, "0.1.0"}).ok());
  auto started = start_api(std::make_shared<ActivityStore>(), nullptr, dir.path() / "api.json",
                           ApiStartOptions{0});
  ASSERT_TRUE(started);
  EXPECT_EQ(started->info.token, upper);
  const std::string host = "127.0.0.1:" + std::to_string(started->info.port);
  EXPECT_EQ(health_status(started->info.port, host, upper), 200);
  std::string lower = upper;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Lower case spells the same hex number but different bytes, and the token is compared as text.
  EXPECT_EQ(health_status(started->info.port, host, lower), 401);
  EXPECT_EQ(test::read_file(dir.path() / "api.json"), api_info_bytes(started->info));
}

TEST(StartApi, AFailedWriteStartsNothing) {
  TempDir dir;
  // The token is reusable, so the start needs no new one and the refused write is what makes it
  // fail.
  ASSERT_TRUE(write_api_info(dir.path() / "api.json", {1, std::string(64, 'c'), 1, "0.5.2"}).ok());
  const std::string before = test::read_file(dir.path() / "api.json");
  // Lasts until the test ends, so the earlier file has to be written before this line.
  RefusedFileWrites refused;
  // A port known to be free: after the failure it must be free again.
  const int probe = listen_on(0);
  // Port 0 lets the system choose, and getsockname tells which port it chose, in network byte
  // order.
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  const std::uint16_t port = ntohs(address.sin_port);
  ::close(probe);

  auto started = start_api(std::make_shared<ActivityStore>(), nullptr, dir.path() / "api.json",
                           ApiStartOptions{port});
  ASSERT_FALSE(started);
  EXPECT_FALSE(started.error().message.empty());
  EXPECT_EQ(test::read_file(dir.path() / "api.json"), before);
  // Binding works only if the failed start closed its listener, which it does by dropping the
  // server on return.
  const int again = listen_on(port);
  EXPECT_GE(again, 0) << "the listener was left open";
  if (again >= 0) ::close(again);
}

TEST(StartApi, AFolderInPlaceOfTheEndpointFileIsAnErrorNotACrash) {
  TempDir dir;
  fs::create_directories(dir.path() / "api.json");
  // A folder yields no bytes, so a new token is drawn and the error comes from writing the file.
  auto started = start_api(std::make_shared<ActivityStore>(), nullptr, dir.path() / "api.json", ApiStartOptions{0});
  ASSERT_FALSE(started);
  EXPECT_FALSE(started.error().message.empty());
}

TEST(StartApi, WhatStandsInPlaceOfTheEndpointFileIsReplaced) {
  // Read at once and given up (no wait for a FIFO's writer, no endless
  // device, no huge read); the new file takes its place.
  enum class Kind { fifo, dev_zero, huge };
  for (const Kind kind : {Kind::fifo, Kind::dev_zero, Kind::huge}) {
    // Names the failing case by number: 0 for the FIFO, 1 for the device link, 2 for the huge
    // file.
    SCOPED_TRACE(static_cast<int>(kind));
    TempDir dir;
    const fs::path path = dir.path() / "api.json";
    switch (kind) {
      case Kind::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
      case Kind::dev_zero: fs::create_symlink("/dev/zero", path); break;
      case Kind::huge: {
        // A valid record comes first, so a reader that took just the start of the file would find
        // a reusable token; the check for 64 times 'a' below would catch that.
        ASSERT_TRUE(write_api_info(path, {1, std::string(64, 'a'), 1, "0.5.2"}).ok());
        // The LL suffix is needed: the product is 2147483648, one more than a 32-bit int can hold.
        ASSERT_EQ(::truncate(path.c_str(), 2LL * 1024 * 1024 * 1024), 0);  // sparse, NULs after the text
        break;
      }
    }
    auto started = start_api(std::make_shared<ActivityStore>(), nullptr, path, ApiStartOptions{0});
    ASSERT_TRUE(started) << started.error().message;
    EXPECT_NE(started->info.token, std::string(64, 'a'));
    // symlink_status does not follow links, so this proves the link to the device was itself
    // replaced and not written through.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(test::read_file(path), api_info_bytes(started->info));
  }
}

TEST(TokenRotation, FileFirstThenOnlyTheNewTokenCounts) {
  RunningApi api;
  const std::string first = api.token();
  auto second = rotate_api_token(api.started.handle);
  ASSERT_TRUE(second);
  // The second rotation shows that tokens replace each other: the middle one, once valid, must be
  // refused as well.
  auto third = rotate_api_token(api.started.handle);
  ASSERT_TRUE(third);
  EXPECT_NE(*second, first);
  EXPECT_NE(*third, *second);
  EXPECT_EQ(health_status(api.port(), api.host(), first), 401);
  EXPECT_EQ(health_status(api.port(), api.host(), *second), 401);
  EXPECT_EQ(health_status(api.port(), api.host(), *third), 200);
  const auto info = parse_api_info(test::read_file(api.dir.path() / "api.json"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->token, *third);
  EXPECT_EQ(info->port, api.port());
}

TEST(TokenRotation, AFailedWriteKeepsTheOldToken) {
  RunningApi api;
  const std::string token = api.token();
  // Held in an optional so that the refusal can be lifted right after the rotation, before the
  // checks run.
  std::optional<RefusedFileWrites> refused(std::in_place);
  auto rotated = rotate_api_token(api.started.handle);
  refused.reset();
  ASSERT_FALSE(rotated);
  EXPECT_FALSE(rotated.error().message.empty());
  EXPECT_EQ(api.token(), token);
  // Rotation returns at the failed write, before it reaches replace_api_token, so the server still
  // accepts the old token.
  EXPECT_EQ(health_status(api.port(), api.host(), token), 200);
}

TEST(ApiDetailsReply, RunningAndNotRunning) {
  RunningApi api;
  // This folder need not exist: api_details only joins the name to it, and does so even when a
  // handle with another info path is given.
  const fs::path data = "/data/Pivra";
  EXPECT_EQ(api_details_json(api_details(false, nullptr, data)),
            R"({"enabled":false,"running":false,"port":null,"token":null,"info_file":"/data/Pivra/api.json"})");
  // `enabled` is false while `running` is true: the first comes from the caller, the second from
  // the handle, and neither is derived from the other.
  EXPECT_EQ(api_details_json(api_details(false, &api.started.handle, data)),
            R"({"enabled":false,"running":true,"port":)" + std::to_string(api.port()) +
                R"(,"token":")" + api.token() + R"(","info_file":"/data/Pivra/api.json"})");
}

}  // namespace
}  // namespace pivra
