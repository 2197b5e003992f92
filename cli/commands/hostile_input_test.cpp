// The real program against servers and files that are not what they should
// be: each ends with its own message and exit code, in bounded memory,
// without hanging.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/api/test_process.h"
#include "core/testing/temp_folder.h"

namespace pivra::cli {
namespace {

namespace fs = std::filesystem;

// Far below what the faulty reader reached (1.5 GB), above the 64 MiB a
// reply may hold plus the copy made while it grows.
constexpr long kMemoryBoundKib = 224 * 1024;

// One piece of an endless chunked body: 256 KiB in one chunk.
std::string endless_chunk(char fill) { return "40000\r\n" + std::string(0x40000, fill) + "\r\n"; }
// One piece of an endless body without framing.
const std::string endless_bytes(256 * 1024, ' ');

TEST(HostileServers, RepliesAndLinesHaveLimits) {
  const std::string json_head = "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\n";
  const std::string stream_head = "HTTP/1.1 200 OK\r\ncontent-type: text/event-stream\r\n";
  const std::string chunked = "transfer-encoding: chunked\r\n\r\n";
  const std::string until_close = "connection: close\r\n\r\n";
  struct Case {
    const char* name;
    const char* command;
    std::string response;
    std::string repeated;
    std::string message;  // after "pivra: "; {} is the server's address
    int exit_code = 1;
  };
  const Case cases[] = {
      {"declared 200 MB", "ls", json_head + "content-length: 209715200\r\n\r\n", endless_bytes,
       "the reply from {} is larger than 64 MiB"},
      {"endless body", "ls", json_head + until_close + "[", endless_bytes,
       "the reply from {} is larger than 64 MiB"},
      {"endless chunked body", "ls", json_head + chunked, endless_chunk(' '), "the reply from {} is larger than 64 MiB"},
      {"endless chunk line", "ls", json_head + chunked + "1;x=", std::string(8192, 'a'),
       "the reply from {} has a chunk line longer than 64 KiB"},
      // No status yet: told like any reply that is not HTTP.
      {"endless header", "ls", "HTTP/1.1 200 OK\r\nx-filler: ", std::string(8192, 'a'),
       "Pivra does not seem to be running (the reply from {} has a header section larger than 8 KiB). Start the "
       "Pivra app and try again.",
       3},
      {"error with an endless body", "ls", "HTTP/1.1 500 Oops\r\n" + until_close, endless_bytes,
       "Pivra rejected the request (500): unknown error"},
      {"endless event line", "watch", stream_head + chunked + "7\r\ndata: {\r\n", endless_chunk('x'),
       "the stream sent a line longer than 8 MiB"},
      {"endless event line, no framing", "watch", stream_head + until_close + "data: {", endless_bytes,
       "the stream sent a line longer than 8 MiB"},
      {"stream refused with an endless body", "watch", "HTTP/1.1 401 Unauthorized\r\n" + chunked, endless_chunk('x'),
       "Pivra rejected the request (401): unknown error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedServer server(c.response, c.repeated);
    const auto done = test::run_program(test::pivra_path(), {c.command},
                                        {{"PIVRA_URL", server.url()}, {"PIVRA_TOKEN", "t"}});
    std::string message = c.message;
    if (const auto at = message.find("{}"); at != std::string::npos) {
      message.replace(at, 2, server.url().substr(std::string("http://").size()));
    }
    EXPECT_EQ(done.exit_code, c.exit_code);
    EXPECT_EQ(done.out, "");
    const std::string banner = c.command == std::string("watch") ? "Watching Pivra events (Ctrl+C to stop)\u2026\n" : "";
    EXPECT_EQ(done.err, banner + "pivra: " + message + "\n");
    EXPECT_LT(done.max_rss_kib, kMemoryBoundKib);
  }
}

TEST(HostileServers, ControlCharactersNeverReachAHeader) {
  test::ScriptedServer server("HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\n[]");
  const TempFolder data;
  write_test_file(data / "api.json",
                  R"({"port":1,"token":"abc\r\nX-Injected: 1","pid":1,"version":"0.5.2"})");
  const std::string refused =
      "pivra: the value of the Authorization header holds a control character; nothing was sent (check PIVRA_TOKEN "
      "or the token in api.json)\n";
  const std::vector<test::EnvChanges> setups = {
      {{"PIVRA_URL", server.url()}, {"PIVRA_TOKEN", "abc\r\nX-Injected: 1"}},
      {{"PIVRA_URL", server.url()}, {"PIVRA_TOKEN", "abc\x7f"}},
      {{"PIVRA_DATA_DIR", data.path().string()}},
  };
  for (const auto& env : setups) {
    for (const char* command : {"ls", "watch"}) {
      const auto done = test::run_program(test::pivra_path(), {command}, env);
      EXPECT_EQ(done.exit_code, 1) << command;
      EXPECT_NE(done.err.find(refused), std::string::npos) << command << ": " << done.err;
    }
  }
  // A tab is allowed in a header value.
  const auto tab = test::run_program(test::pivra_path(), {"ls"}, {{"PIVRA_URL", server.url()}, {"PIVRA_TOKEN", "a\tb"}});
  EXPECT_EQ(tab.exit_code, 0) << tab.err;
}

// What can stand where a small file is expected.
enum class Hostile { dev_zero, fifo, folder, huge, not_utf8, large_200mb };

void put_hostile(const fs::path& path, Hostile kind) {
  fs::create_directories(path.parent_path());
  switch (kind) {
  case Hostile::dev_zero: fs::create_symlink("/dev/zero", path); break;
  case Hostile::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
  case Hostile::folder: fs::create_directories(path); break;
  case Hostile::huge: {
    write_test_file(path, "{");
    ASSERT_EQ(::truncate(path.c_str(), 2LL * 1024 * 1024 * 1024), 0);  // sparse: no disk used
    break;
  }
  case Hostile::not_utf8: write_test_file(path, "{\"a\": \"\xFF\xFE\"}"); break;
  case Hostile::large_200mb: {
    write_test_file(path, "[features]\n");
    ASSERT_EQ(::truncate(path.c_str(), 200LL * 1024 * 1024), 0);
    break;
  }
  }
}

TEST(HostileFiles, EachReaderSaysWhatIsWrong) {
  struct Case {
    Hostile kind;
    std::string api_reason;       // api.json for `pivra ls`, after "could not read {}: "
    std::string settings_reason;  // an agent's settings file for `pivra agents install`
  };
  const Case cases[] = {
      // api.json is the data folder's own file: a link there is not followed.
      {Hostile::dev_zero, "Is a symbolic link", "Not a regular file"},
      {Hostile::fifo, "Not a regular file", "Not a regular file"},
      {Hostile::folder, "Is a directory", "Is a directory"},
      {Hostile::huge, "Larger than 64 KiB", "Larger than 16 MiB"},
      {Hostile::not_utf8, "", "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings_reason);
    const TempFolder home;
    const fs::path api = home / "data" / "api.json";
    put_hostile(api, c.kind);
    const auto ls = test::run_program(test::pivra_path(), {"ls"}, {{"PIVRA_DATA_DIR", api.parent_path().string()}});
    EXPECT_EQ(ls.exit_code, 1);
    EXPECT_EQ(ls.err, c.api_reason.empty()
                          ? "pivra: " + api.string() + " is invalid: stream did not contain valid UTF-8\n"
                          : "pivra: could not read " + api.string() + ": " + c.api_reason + "\n");
    EXPECT_LT(ls.max_rss_kib, kMemoryBoundKib);

    const fs::path settings = home / ".claude" / "settings.json";
    put_hostile(settings, c.kind);
    const test::EnvChanges env = {{"HOME", home.path().string()}, {"CLAUDE_CONFIG_DIR", std::nullopt}};
    const auto install = test::run_program(test::pivra_path(),
                                           {"agents", "install", "--agent", "claude", "--settings", settings.string(),
                                            "--exe", test::pivra_path()},
                                           env);
    EXPECT_EQ(install.exit_code, 1);
    EXPECT_EQ(install.err, "pivra: could not read " + settings.string() + ": " + c.settings_reason + "\n");
    EXPECT_FALSE(fs::exists(settings.string() + ".pivra-backup"));
    const auto status = test::run_program(test::pivra_path(), {"agents", "status", "--settings", settings.string()}, env);
    EXPECT_EQ(status.exit_code, 0);
    EXPECT_EQ(status.out, "Claude Code: not set up. Run `pivra agents install --agent claude`.\n");
    EXPECT_LT(status.max_rss_kib, kMemoryBoundKib);
  }
}

// Codex's config.toml is read only for a note after the hooks are set up: a
// link to /dev/zero grew the command past a gigabyte and a FIFO hung it.
TEST(HostileFiles, CodexConfigThatIsNotAFileEndsTheInstallWithANote) {
  struct Case {
    Hostile kind;
    std::string reason;
  };
  const Case cases[] = {
      {Hostile::dev_zero, "Not a regular file"},
      {Hostile::fifo, "Not a regular file"},
      {Hostile::large_200mb, "Larger than 4 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const TempFolder home;
    const fs::path config = home / ".codex" / "config.toml";
    put_hostile(config, c.kind);
    const test::EnvChanges env = {{"HOME", home.path().string()}, {"CODEX_HOME", std::nullopt}};
    const auto install = test::run_program(
        test::pivra_path(), {"agents", "install", "--agent", "codex", "--exe", test::pivra_path()}, env);
    EXPECT_EQ(install.exit_code, 0) << install.err;
    EXPECT_NE(install.out.find("  Note: could not read " + config.string() + ": " + c.reason +
                               "; whether it switches hooks off is unknown.\n"),
              std::string::npos)
        << install.out;
    EXPECT_LT(install.seconds, 2.0);
    EXPECT_LT(install.max_rss_kib, 100 * 1024);
  }
}

} // namespace
} // namespace pivra::cli
