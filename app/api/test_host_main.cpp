// pivra_test_host: the activity store and the local API without the desktop,
// for tests of programs that talk to the API (the command-line tool, hooks).
//
// Usage: pivra_test_host [--port N] [--keep-alive-ms N] [--write-limit-ms N] [--threads N]
//   --port N            the port tried first (default 0: a free port at once)
//   --keep-alive-ms N   quiet time before an event stream's keep-alive (default 15000)
//   --write-limit-ms N  time one write to a client may take (default 30000)
//   --threads N         serving threads (default 0: by the number of cores)
//
// The data folder is PIVRA_DATA_DIR when it is set, else a new temporary
// folder (PIVRA_DATA_DIR is then set to it for this process). api.json is
// written there exactly as the application writes it, so a client that is
// given the same PIVRA_DATA_DIR finds the port and the token.
//
// Standard output, one line each, flushed at once:
//   first line   "http://127.0.0.1:<port> <data folder>"  (after api.json was written)
//   then one reply line per command.
// When the API cannot start: "error <text>" as the only line, exit status 1.
//
// Commands on standard input, one per line, words separated by blanks:
//   press <activity_id> <action_id>   a button press as the island reports it:
//                                     "action.invoked" is announced, then a
//                                     dismissing action removes the activity
//                                     ("activity.removed", reason dismissed);
//                                     links are not opened. Reply "ok".
//   remove <activity_id> [reason]     removes the activity with the reason
//                                     (dismissed, expired, evicted, deleted;
//                                     default dismissed). Reply "ok".
//   list                              reply: the activities in display order as
//                                     one compact JSON array, as GET /v1/activities.
//   stop                              reply "ok", then exit with status 0.
// Failures reply "error <text>" ("error activity not found", "error unknown
// action", "error unknown command"). The end of standard input also stops
// the host.

#include <stdlib.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/api/activity_routes.h"
#include "app/api/start_api.h"
#include "app/store/activity_store.h"

namespace {

using namespace pivra;

void reply(const std::string& line) {
  std::cout << line << '\n' << std::flush;
}

std::string press(ActivityStore& store, const std::string& activity_id,
                  const std::string& action_id) {
  auto activity = store.get(activity_id);
  if (!activity) return "error activity not found";
  const Action* pressed = nullptr;
  for (const auto& action : activity->actions) {
    if (action.id == action_id) pressed = &action;
  }
  if (pressed == nullptr) return "error unknown action";
  store.announce(ActionInvoked{activity->id, pressed->id, activity->source});
  if (pressed->dismiss) store.remove(activity->id, RemovalReason::dismissed);
  return "ok";
}

std::string remove(ActivityStore& store, const std::string& activity_id,
                   const std::string& reason_name) {
  auto reason = reason_name.empty() ? std::optional(RemovalReason::dismissed)
                                    : reason_from_name(reason_name);
  if (!reason) return "error unknown reason";
  return store.remove(activity_id, *reason) ? "ok" : "error activity not found";
}

std::filesystem::path choose_data_dir() {
  if (const char* set = std::getenv("PIVRA_DATA_DIR"); set != nullptr && *set != '\0') {
    return set;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "pivra-test-host-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  ::setenv("PIVRA_DATA_DIR", pattern.c_str(), 1);
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  ApiStartOptions options;
  options.port = 0;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view flag = argv[i];
    const std::string_view text = i + 1 < argc ? argv[i + 1] : "";
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool number = error == std::errc() && end == text.data() + text.size() && !text.empty();
    if (flag == "--port" && number && value <= 65535) {
      options.port = static_cast<std::uint16_t>(value);
    } else if (flag == "--keep-alive-ms" && number) {
      options.keep_alive = std::chrono::milliseconds(value);
    } else if (flag == "--write-limit-ms" && number) {
      options.write_limit = std::chrono::milliseconds(value);
    } else if (flag == "--threads" && number && value <= 64) {
      options.threads = static_cast<unsigned>(value);
    } else {
      reply("error usage: pivra_test_host [--port N] [--keep-alive-ms N] [--write-limit-ms N] "
            "[--threads N]");
      return 2;
    }
  }

  const std::filesystem::path data_dir = choose_data_dir();
  if (data_dir.empty()) {
    reply("error could not make a temporary data folder");
    return 1;
  }
  auto store = std::make_shared<ActivityStore>();
  auto started = start_api(store, nullptr, data_dir / "api.json", options);
  if (!started) {
    reply("error " + started.error().message);
    return 1;
  }
  reply("http://127.0.0.1:" + std::to_string(started->info.port) + " " + data_dir.string());

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command, first, second;
    words >> command >> first >> second;
    if (command.empty()) continue;
    if (command == "press") {
      reply(press(*store, first, second));
    } else if (command == "remove") {
      reply(remove(*store, first, second));
    } else if (command == "list") {
      reply(activity_list_json(store->list()));
    } else if (command == "stop") {
      reply("ok");
      break;
    } else {
      reply("error unknown command");
    }
  }
  return 0;
}
