// Voice memos of pivra_app with a private sound server: Memo on a stereo
// float microphone gives a 48 kHz mono 16-bit WAV with its saved card and a
// place on the shelf; a tone gives levels near 0.9; a microphone that goes
// away while recording leaves its file; an 8-bit microphone is refused
// without a file; the folder is thinned to memo.keep (and named to the pages);
// and quitting while recording leaves a complete file. A memo_toggle that
// comes right after Quit, behind a clipboard read that hangs and beside a
// place search that is never answered, starts no recorder that the exit
// does not stop, and leaves no unfinished file.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main/e2e/app_process.h"
#include "core/testing/child_process.h"
#include "core/testing/desktop_services.h"
#include "core/testing/https_test_server.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using e2e::AppProcess;
using e2e::kReport;
using e2e::TempDir;

// Reports every "memo" event as "memo <recording> <level>" and the memo card
// on each change as "card <title> | <subtitle>" or "gone".
const std::string kWatchMemos =
    "island " + kReport +
    "let shown = ''; window.__PIVRA__.listen('memo', (s) => report(`memo ${s.recording} ${s.level}`))"
    ".then(() => window.__PIVRA__.listen('activities', (list) => { const a = list.find((c) => c.id === 'pivra.memo');"
    " const text = a ? `card ${a.title} | ${a.subtitle}` : 'gone'; if (text !== shown) { shown = text; report(text); } }))"
    ".then(() => report('watching'))";

const std::string kToggle = "island window.__PIVRA__.invoke('memo_toggle')";

struct WavFile {
  std::uint32_t rate = 0, data = 0;
  std::uint16_t channels = 0, bits = 0;
  std::size_t size = 0;
};

WavFile read_wav(const std::filesystem::path& path) {
  const std::string bytes = read_test_file(path);
  WavFile wav;
  wav.size = bytes.size();
  if (bytes.size() < 44) return wav;
  std::memcpy(&wav.channels, bytes.data() + 22, 2);
  std::memcpy(&wav.rate, bytes.data() + 24, 4);
  std::memcpy(&wav.bits, bytes.data() + 34, 2);
  std::memcpy(&wav.data, bytes.data() + 40, 4);
  return wav;
}

std::vector<std::filesystem::path> memo_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(PivraAppMemos, RecordSaveShelveFailThinAndQuit) {
  test::XServer& display = test::shared_x_server();
  (void)display;
  test::SoundServer sound{test::SoundServer::Options{.null_devices = false, .socket = {}}};
  auto use_source = [&](const std::string& name, const std::string& module, const std::string& arguments) {
    const std::string index = sound.load_module({module, "source_name=" + name, arguments});
    EXPECT_FALSE(index.empty()) << module << " " << arguments;
    EXPECT_EQ(sound.pactl({"set-default-source", name}).exit_code, 0);
    return index;
  };
  use_source("mic", "module-null-source", "format=float32le channels=2 rate=48000");

  TempDir data;
  TempDir runtime;
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["PULSE_SERVER"] = sound.server();
  write_test_file(data.path() / "settings.json", R"({"tour_done": true, "memo": {"keep": 2}})");
  const std::filesystem::path memos = data.path() / "memos";
  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] command list_activities from island: replied\n", 90s)) << app.output();
  app.send_line(kWatchMemos);
  ASSERT_TRUE(app.wait_for_output("command e2e watching from island", 20s)) << app.output();
  // The folder the settings page names, wherever the data folder is.
  e2e::run_in_page(app, "island", "window.__PIVRA__.invoke('memo_folder').then((f) => report(`folder [${f}]`))");
  EXPECT_TRUE(app.wait_for_output("command e2e folder [" + memos.string() + "] from island", 20s)) << app.output();

  // A memo from the stereo float microphone, on the shelf.
  app.send_line(kToggle);
  ASSERT_TRUE(app.wait_for_output("command e2e card Recording a memo | Tap Memo or Stop to save \xC2\xB7 up to 10 min", 30s))
      << app.output();
  ASSERT_TRUE(app.wait_for_count("command e2e memo true 0 from island", 12, 60s)) << app.output();
  app.send_line(kToggle);
  ASSERT_TRUE(app.wait_for_output("command e2e card Memo saved \xC2\xB7 0:0", 30s)) << app.output();
  EXPECT_TRUE(app.wait_for_output(" | On the shelf from island", 60s)) << app.output();
  EXPECT_TRUE(app.wait_for_output("command e2e memo false 0 from island", 60s)) << app.output();
  ASSERT_EQ(memo_files(memos).size(), 1u);
  const std::filesystem::path first = memo_files(memos)[0];
  EXPECT_TRUE(first.filename().string().starts_with("Memo ")) << first;
  const WavFile wav = read_wav(first);
  EXPECT_EQ(wav.rate, 48000u);
  EXPECT_EQ(wav.channels, 1u);
  EXPECT_EQ(wav.bits, 16u);
  EXPECT_EQ(wav.size, 44u + wav.data);
  EXPECT_GE(wav.data, 11u * 2 * 48000 / 50);  // at least the audio of the levels the page heard
  EXPECT_NE(read_test_file(data.path() / "shelf.json").find(first.filename().string()), std::string::npos);

  // A tone's level: a peak of 0.5 gives 0.90.
  use_source("tone", "module-sine-source", "rate=48000 frequency=440");
  app.send_line(kToggle);
  ASSERT_TRUE(app.wait_for_output("command e2e memo true 0.", 60s)) << app.output();
  const std::size_t level_at = app.output().find("command e2e memo true 0.") + std::strlen("command e2e memo true ");
  EXPECT_NEAR(std::stod(app.output().substr(level_at, 12)), 0.90, 0.02) << app.output();
  app.send_line(kToggle);
  ASSERT_TRUE(app.wait_for_count("command e2e card Memo saved", 2, 30s)) << app.output();
  ASSERT_EQ(memo_files(memos).size(), 2u);

  // The microphone goes away while recording: the audio so far stays.
  const std::string usb = use_source("usb", "module-null-source", "format=s16le channels=1 rate=16000");
  auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = app.output().find(text); at != std::string::npos; at = app.output().find(text, at + 1)) ++n;
    return n;
  };
  const std::size_t cards = count("command e2e card ");
  const std::size_t silent_levels = count("command e2e memo true 0 from island");
  app.send_line(kToggle);
  ASSERT_TRUE(app.wait_for_count("command e2e memo true 0 from island", silent_levels + 1, 60s)) << app.output();
  ASSERT_EQ(sound.pactl({"unload-module", usb}).exit_code, 0);
  ASSERT_TRUE(app.wait_for_count("command e2e card ", cards + 2, 60s)) << app.output();
  // Less than a second of audio gives the failed card; a busy machine may
  // have recorded more, which saves the memo.
  const std::string last_card = app.output().substr(app.output().rfind("command e2e card "));
  const bool failed = last_card.starts_with("command e2e card Couldn't record a memo | The microphone was unplugged.");
  EXPECT_TRUE(failed || last_card.starts_with("command e2e card Memo saved")) << app.output();
  auto with_rate = [&](std::uint32_t rate) {
    std::size_t n = 0;
    for (const auto& file : memo_files(memos)) n += read_wav(file).rate == rate ? 1 : 0;
    return n;
  };
  // A failed memo thins nothing; a saved one leaves memo.keep.
  EXPECT_EQ(memo_files(memos).size(), failed ? 3u : 2u);
  EXPECT_EQ(with_rate(16000), 1u);

  // An 8-bit microphone: refused, no file.
  const std::size_t files_before = memo_files(memos).size();
  use_source("old", "module-null-source", "format=u8 channels=1 rate=8000");
  app.send_line(kToggle);
  ASSERT_TRUE(app.wait_for_output(
      "command e2e card Couldn't record a memo | The microphone uses a sample format Pivra can't read.", 30s))
      << app.output();
  EXPECT_EQ(memo_files(memos).size(), files_before);

  // Quitting while recording completes the memo, which is saved and thins
  // the folder to the two newest.
  ASSERT_EQ(sound.pactl({"set-default-source", "mic"}).exit_code, 0);
  const std::size_t levels_before_quit = count("command e2e memo true 0 from island");
  app.send_line(kToggle);
  // Eight level reports, 90 ms apart: more audio than the shortest memo kept (a shorter one is thrown away).
  ASSERT_TRUE(app.wait_for_count("command e2e memo true 0 from island", levels_before_quit + 8, 60s)) << app.output();
  app.send_line("tray-menu window.__PIVRA__.invoke('tray_menu_action', {action: 'quit'})");
  std::optional<int> code = app.wait_for_exit(60s);
  ASSERT_TRUE(code) << app.output();
  EXPECT_EQ(*code, 0) << app.output();
  ASSERT_EQ(memo_files(memos).size(), 2u);
  EXPECT_EQ(with_rate(16000), 1u);
  EXPECT_EQ(with_rate(48000), 1u);
  for (const auto& file : memo_files(memos)) {
    const WavFile wav = read_wav(file);
    EXPECT_GT(wav.data, 0u) << file;
    EXPECT_EQ(wav.size, 44u + wav.data) << file;
  }
}

TEST(PivraAppMemos, AToggleThatComesWithQuitLeavesNoRecorderAndNoUnfinishedFile) {
  test::XServer& display = test::shared_x_server();
  test::SoundServer sound{test::SoundServer::Options{.null_devices = false, .socket = {}}};
  EXPECT_FALSE(sound.load_module({"module-null-source", "source_name=mic", "format=s16le channels=1 rate=48000"}).empty());
  ASSERT_EQ(sound.pactl({"set-default-source", "mic"}).exit_code, 0);
  // An owner that never answers holds a clipboard read for as long as the
  // program lets it; a place search is never answered.
  test::ChildProcess clipboard(PIVRA_TEST_X_CLIENT, {"--clipboard-silent"}, display.env());
  ASSERT_EQ(clipboard.read_stdout_line(), "clipboard owned");
  test::TestHttpsServer places([](const test::TestRequest&, test::TestResponse& response) { response.hold(); },
                               test::TestServerOptions{.tls = false});
  ASSERT_TRUE(places.running()) << places.error();

  TempDir data;
  TempDir runtime;
  std::map<std::string, std::string> env = e2e::app_env(data, runtime);
  env["PULSE_SERVER"] = sound.server();
  env["PIVRA_GEOCODING_URL"] = places.url();
  write_test_file(data.path() / "settings.json", R"({"tour_done": true})");
  AppProcess app(env);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_output("[pivra] page ready: tray-menu\n", 90s)) << app.output();
  ASSERT_TRUE(app.wait_for_output("[pivra] command list_activities from island: replied\n", 90s)) << app.output();
  app.send_line("tray-menu const call = (name, args) => window.__PIVRA__.invoke(name, args).catch(() => {}); "
                "call('weather_search', {query: 'Oslo'}); call('qr_from_clipboard'); "
                "call('tray_menu_action', {action: 'quit'}); call('qr_from_clipboard'); call('memo_toggle');");
  std::optional<int> code = app.wait_for_exit(60s);
  ASSERT_TRUE(code) << app.output();
  EXPECT_EQ(*code, 0) << app.output();
  EXPECT_EQ(sound.pactl({"list", "short", "source-outputs"}).out, "") << "a recorder still runs";
  for (const auto& file : memo_files(data.path() / "memos")) {
    const WavFile wav = read_wav(file);
    EXPECT_GT(wav.data, 0u) << file;
    EXPECT_EQ(wav.size, 44u + wav.data) << file;
  }
}

} // namespace
} // namespace pivra
