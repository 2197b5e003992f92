/*
 * Checks the foreground lookup at three levels: the decisions alone with a fake probe, the program
 * path of real processes through /proc, and the X11 probe on private X servers with a client
 * program in another process. The display tests poll until the expected answer comes, because the
 * window manager and the client work at their own pace. The last test changes the environment of
 * the test process itself, first taking DISPLAY away and then pointing it at a server without a
 * window manager.
 */
#include "app/foreground/foreground_app.h"

#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "app/foreground/fake_foreground_probe.h"
#include "app/foreground/process_image_path.h"
#include "core/testing/desktop_services.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;

TEST(ForegroundApp, WhatTheDesktopSaysOrNothing) {
  struct Case {
    const char* what;
    std::function<void(FakeForegroundProbe&)> arrange;
    std::optional<ForegroundApp> expected;
  };
  // Over the limit of 512 by itself. With "a" and one replacement character in front, 510 of the
  // 600 are left, as 1 + 1 + 510 = 512.
  const std::string long_title = std::string(600, 'x');
  // The failing cases start from a complete desktop and take one answer away, so each stops the
  // lookup at a different step.
  const std::vector<Case> cases = {
      {"a window in front", [](FakeForegroundProbe& p) { p.show(7, 42, "/usr/bin/editor", "notes.txt"); },
       ForegroundApp{"/usr/bin/editor", "notes.txt", 7, 42}},
      {"no active window", [](FakeForegroundProbe& p) { p.show(7, 42, "/usr/bin/editor", "t"), p.active.reset(); },
       std::nullopt},
      {"the window closed meanwhile", [](FakeForegroundProbe& p) { p.show(7, 42, "/usr/bin/editor", "t"), p.windows.clear(); },
       std::nullopt},
      {"no process id", [](FakeForegroundProbe& p) { p.show(7, 42, "/usr/bin/editor", "t"), p.windows[7].facts.pid.reset(); },
       std::nullopt},
      {"another user's process", [](FakeForegroundProbe& p) { p.show(7, 42, "/usr/bin/editor", "t"), p.programs.clear(); },
       std::nullopt},
      {"bad UTF-8 and a long title",
       [&](FakeForegroundProbe& p) { p.show(7, 42, "/usr/bin/editor", "a\xff" + long_title); },
       ForegroundApp{"/usr/bin/editor", "a\xef\xbf\xbd" + std::string(510, 'x'), 7, 42}},
      {"a frame host shows its first foreign child's program",
       [](FakeForegroundProbe& p) {
         // The mixed case and the Windows path show that the host is recognised by its lower-cased
         // file stem, not by the whole path.
         p.show(7, 10, "C:\\Windows\\System32\\ApplicationFrameHost.exe", "Calculator");
         // Child 8 is skipped as the host's own and 9 for its zero id; 11 gives process 55 and
         // ends the search, so 12 is never used.
         p.windows[7].children = {8, 9, 11, 12};
         p.windows[8].facts.pid = 10;  // the host's own
         p.windows[9].facts.pid = 0;
         p.windows[11].facts.pid = 55;
         p.windows[12].facts.pid = 66;
         p.programs[55] = "C:\\Apps\\Calculator.exe";
         p.programs[66] = "C:\\Apps\\Other.exe";
       },
       ForegroundApp{"C:\\Apps\\Calculator.exe", "Calculator", 7, 55}},
      {"a frame host whose child cannot be read stays the host",
       [](FakeForegroundProbe& p) {
         p.show(7, 10, "/x/applicationframehost", "Hosted");
         p.windows[7].children = {11, 12};
         p.windows[11].facts.pid = 55;
         p.windows[12].facts.pid = 66;
         // Only the second child's program is readable. The host must still win, because the
         // search ends at the first foreign child.
         p.programs[66] = "/x/other";
       },
       ForegroundApp{"/x/applicationframehost", "Hosted", 7, 10}},
  };
  for (const Case& c : cases) {
    FakeForegroundProbe probe;
    c.arrange(probe);
    EXPECT_EQ(foreground_app(probe), c.expected) << c.what;
  }
}

// The path must come out the same before and after the file is removed, and must be gone once the
// process has ended.
TEST(ProcessImagePath, ProgramFileOfALivingProcessEvenWhenDeleted) {
  EXPECT_EQ(process_image_path(static_cast<std::uint32_t>(::getpid())), fs::read_symlink("/proc/self/exe").string());
  EXPECT_FALSE(process_image_path(0));

  // A copy of a program, started and then removed (as an upgrade does); its
  // name looks like the kernel's mark of a removed file.
  TempFolder folder;
  const fs::path copy = folder / "short-lived (deleted)";
  fs::copy_file("/bin/sleep", copy);
  fs::permissions(copy, fs::perms::owner_all);
  ChildProcess child(copy.string(), {"30"}, {});
  // Here the link's own ending is part of the real name, so it must stay. The wait covers the
  // moment before the child runs the copy.
  ASSERT_TRUE(test::wait_until([&] { return process_image_path(static_cast<std::uint32_t>(child.pid())) == copy.string(); }));
  fs::remove(copy);
  // The kernel now adds its mark to a name that already ends in the same words. Just one of the
  // two endings may be taken off.
  EXPECT_EQ(process_image_path(static_cast<std::uint32_t>(child.pid())), copy.string());
  const auto pid = static_cast<std::uint32_t>(child.pid());
  child.terminate();
  child.finish();
  EXPECT_FALSE(process_image_path(pid)) << "an ended process";
}

// The X11 probe against a private display with a window manager, and
// another program's window (its own process, its own program file).
class ForegroundOnTestDisplay : public testing::Test {
 protected:
  void SetUp() override { display_ = &test::shared_x_server(); }

  struct Opened {
    std::unique_ptr<ChildProcess> client;
    std::string window;
  };
  // Starts a client and brings its window to the front. It reads display_, so SetUp must have run
  // first.
  static Opened open_window(const std::vector<std::string>& args) {
    Opened opened{std::make_unique<ChildProcess>(PIVRA_TEST_X_CLIENT, args, display_->env()), ""};
    std::optional<std::string> ready = opened.client->read_stdout_line();
    EXPECT_TRUE(ready && ready->rfind("window ", 0) == 0) << ready.value_or("(nothing)");
    // Drops the seven characters of "window ", so that "window 123" leaves the id "123" for
    // xdotool.
    if (ready) opened.window = ready->substr(7);
    // With --sync the tool returns only after the window has become active.
    EXPECT_EQ(test::run_tool({"xdotool", "windowactivate", "--sync", opened.window}, display_->env()).exit_code, 0);
    return opened;
  }

  static inline test::XServer* display_ = nullptr;
};

TEST_F(ForegroundOnTestDisplay, TheActiveWindowsProgramAndTitleWithOrWithoutItsPid) {
  struct Case {
    std::vector<std::string> args;
    std::string title;
  };
  // The second client sets no process id, so the server has to name it. The third title is Latin-1
  // and must arrive as UTF-8; its literal is split because the "e" would otherwise be read as part
  // of the hex escape.
  const std::vector<Case> cases = {
      {{"--window", "Caf\xc3\xa9 report"}, "Caf\xc3\xa9 report"},
      {{"--window", "No pid here", "--no-pid"}, "No pid here"},
      {{"--window", "Gr\xfc\xdf" "e", "--latin1-title"}, "Gr\xc3\xbc\xc3\x9f" "e"},
  };
  for (const Case& c : cases) {
    Opened opened = open_window(c.args);
    std::optional<ForegroundApp> app;
    ASSERT_TRUE(test::wait_until([&] {
      app = foreground_app();
      // Compares the window as well, since some other window may still be in front when the first
      // answer comes.
      return app && app->window == std::stoull(opened.window);
    })) << c.title;
    EXPECT_EQ(app->exe, PIVRA_TEST_X_CLIENT);
    EXPECT_EQ(app->pid, static_cast<std::uint32_t>(opened.client->pid()));
    EXPECT_EQ(app->title, c.title);
    opened.client->close_stdin();
    opened.client->finish();
    // Either nothing or a different window will do, as the window manager may pick another one to
    // activate.
    EXPECT_TRUE(test::wait_until([&] { return !foreground_app() || foreground_app()->window != app->window; }))
        << "a closed window is never in front";
  }
}

TEST_F(ForegroundOnTestDisplay, EveryThreadAsksOnItsOwnConnection) {
  Opened opened = open_window({"--window", "Shared"});
  // The window manager may still be settling the activation on a busy machine.
  ASSERT_TRUE(test::wait_until([] {
    std::optional<ForegroundApp> app = foreground_app();
    return app && app->title == "Shared";
  }));
  std::vector<std::thread> threads;
  // Counts right answers only, 4 threads times 50 questions, so a single miss on any thread keeps
  // the sum below 200.
  std::atomic<int> answered{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 50; ++k) {
        std::optional<ForegroundApp> app = foreground_app();
        if (app && app->title == "Shared") ++answered;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(answered.load(), 200);
}

TEST(ForegroundWithoutADesktop, NothingWithoutADisplayOrAWindowManager) {
  test::apply_env({{"DISPLAY", std::nullopt}});
  EXPECT_FALSE(foreground_app());
  // A window exists on this server, but without a window manager nobody announces which one is
  // active.
  test::XServer bare({.window_manager = false});
  bare.apply_to_process();
  ChildProcess client(PIVRA_TEST_X_CLIENT, {"--window", "Alone"}, bare.env());
  // Waits for the client's line, so that the empty answer below is not merely due to a client that
  // is still starting.
  ASSERT_TRUE(client.read_stdout_line());
  EXPECT_FALSE(foreground_app());
}

} // namespace
} // namespace pivra
