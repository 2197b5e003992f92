#include "app/platform/xdg_opener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// A session bus address where something takes connections and never says a
// word (a hung bus): revealing a file waited in g_bus_get_sync, which has no
// limit, for as long as the bus said nothing. It now gives up at the
// connection's limit and opens the file's folder instead.
TEST(XdgOpener, RevealingWithABusThatNeverAnswersOpensTheFolderInstead) {
  TempFolder folder;
  const std::filesystem::path socket_path = folder / "bus";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);  // connections wait in the queue, never answered

  // xdg-open as the fallback finds it on PATH: it notes what it was asked to open.
  const std::filesystem::path bin = folder / "bin";
  const std::filesystem::path opened = folder / "opened";
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".new' && mv '"
                                  << opened.string() << ".new' '" << opened.string() << "'\n";
  ::chmod((bin / "xdg-open").c_str(), 0755);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  test::apply_env({{"PATH", bin.string() + ":" + old_path},
                   {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket_path.string()}});

  const std::filesystem::path target = folder / "report.txt";
  std::ofstream(target) << "x";
  auto revealed = std::make_shared<std::promise<Status>>();
  std::future<Status> result = revealed->get_future();
  std::thread([revealed, target] { revealed->set_value(XdgOpener().reveal(target)); }).detach();
  ASSERT_EQ(result.wait_for(60s), std::future_status::ready) << "reveal still waits on the bus";
  Status status = result.get();
  EXPECT_TRUE(status) << status.error().message;
  EXPECT_TRUE(test::wait_until([&] { return std::filesystem::exists(opened); }, 30s));
  std::ifstream in(opened);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), folder.path().string());

  test::apply_env({{"PATH", old_path}});
  ::close(listener);
}

} // namespace
} // namespace pivra
