// pivra_test_host: the activity store and the local API without the desktop,
// for tests of programs that talk to the API (the command-line tool, hooks).
//
// Usage: pivra_test_host [--port N] [--keep-alive-ms N] [--write-limit-ms N] [--threads N]
//                        [--phone-port N]
//   --port N            the port tried first (default 0: a free port at once)
//   --keep-alive-ms N   quiet time before an event stream's keep-alive (default 15000)
//   --write-limit-ms N  time one write to a client may take (default 30000)
//   --threads N         serving threads (default 0: by the number of cores)
//   --phone-port N      phone mode: the phone link's hub and bridge run too,
//                       listening on PIVRA_PHONE_BIND (default 127.0.0.1) and
//                       port N (0: a free port); paired phones are kept in
//                       phone.json of the data folder
//
// The focus coach runs on the data folder as the application runs it (its
// settings.json, the usage folder and focus-session.json), without the
// tracker: sessions end only by the focus routes.
//
// The data folder is PIVRA_DATA_DIR when it is set, else a new temporary
// folder (PIVRA_DATA_DIR is then set to it for this process). api.json is
// written there exactly as the application writes it, so a client that is
// given the same PIVRA_DATA_DIR finds the port and the token.
//
// Standard output, one line each, flushed at once:
//   first line   "http://127.0.0.1:<port> <data folder>"  (after api.json was written)
//   in phone mode  "phone <address>"  (the bridge's address, or "phone error <text>")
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
// In phone mode also:
//   phone-pair                        opens the pairing window; reply: the link
//   phone-cancel-pairing              closes it; reply "ok"
//   phone-status, phone-live          reply: the phone status or live state as JSON
//   phone-queue <id> ring on|off      queues a message for a connected phone;
//   phone-queue <id> share <text>     reply "true" or "false" (not connected)
//   phone-remove <id>                 unpairs; reply "true" or "false"
//   phone-start, phone-stop           starts (reply: the address) or stops the bridge
//   phone-events                      reply: the events announced since the last
//                                     call, as a JSON array of "phone-changed"
//                                     and "phone-live <json>" texts
//   phone-send-file <path>            sends the file to every connected phone that
//                                     takes files; reply: the phones' names, or
//                                     "error <text>"
//   phone-saved                       reply: the files received and saved since
//                                     the last call (in $HOME/Downloads), as a
//                                     JSON array of paths
//   phone-ends                        reply: how connections ended since the
//                                     last call, a JSON array of end texts
//                                     (null for an orderly end)
// Failures reply "error <text>" ("error activity not found", "error unknown
// action", "error unknown command"). The end of standard input also stops
// the host.

#include <stdlib.h>

#include <algorithm>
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
#include "app/focus/focus_routes.h"
#include "app/focus/focus_startup.h"
#include "app/phone/file_sender.h"
#include "app/phone/phone_bridge.h"
#include "app/phone/phone_hub.h"
#include "app/phone/phone_pairing.h"
#include "app/settings/load_settings.h"
#include "app/shell/async_runtime.h"
#include "app/store/activity_store.h"
#include "core/base/allocator_tuning.h"
#include "core/json/json_writer.h"

namespace {

using namespace pivra;

void reply(const std::string& line) {
  std::cout << line << '\n' << std::flush;
}

std::string press(ActivityStore& store, const std::string& activity_id,
                  const std::string& action_id) {
  auto activity = store.get(activity_id);
  if (!activity) return "error activity not found";
  const bool known = std::any_of(activity->actions.begin(), activity->actions.end(),
                                 [&](const Action& action) { return action.id == action_id; });
  if (!known) return "error unknown action";
  auto pressed = store.press(activity_id, action_id, std::nullopt);
  if (!pressed) return "error " + pressed.error().text();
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

// The phone link's hub and bridge, driven by the phone-… commands.
class PhoneMode {
 public:
  PhoneMode(const std::filesystem::path& data_dir, std::shared_ptr<ActivityStore> store, std::uint16_t port)
      : hub_(load_phone_hub(data_dir, std::move(store))), port_(port) {
    hub_->phone_changed_hook.fill([this] { record("phone-changed"); });
    hub_->phone_live_hook.fill([this](const PhoneLive& live) { record("phone-live " + phone_live_json(live)); });
    hub_->connection_ended = [this](const std::optional<std::string>& end) {
      if (end) std::fprintf(stderr, "[pivra] phone connection closed: %s\n", end->c_str());
      std::lock_guard lock(mutex_);
      ends_.push_back(end);
    };
    hub_->file_saved_hook.fill([this](const std::filesystem::path& path) { record_in(saved_, path.string()); });
  }
  ~PhoneMode() {
    stop_phone_bridge(*hub_);
    runtime_.stop();
  }

  std::string start() {
    Result<std::string> address = start_phone_bridge(hub_, runtime_, port_, phone_bind_host(loopback_default));
    return address ? *address : "error " + address.error().message;
  }

  // The reply to a phone-… command, or nothing for another command.
  std::optional<std::string> run(const std::string& command, std::istringstream& words) {
    if (command == "phone-pair") {
      Result<PhonePairing> offer = start_phone_pairing(*hub_);
      return offer ? offer->uri : "error " + offer.error().message;
    }
    if (command == "phone-cancel-pairing") {
      end_pairing(*hub_);
      return "ok";
    }
    if (command == "phone-status") return phone_status_json(build_phone_status(*hub_));
    if (command == "phone-live") return phone_live_json(compute_phone_live(*hub_));
    if (command == "phone-queue") return queue(words);
    if (command == "phone-remove") {
      std::string id;
      words >> id;
      Result<bool> removed = remove_phone_device(*hub_, id);
      if (!removed) return "error " + removed.error().message;
      return *removed ? "true" : "false";
    }
    if (command == "phone-start") return start();
    if (command == "phone-stop") {
      stop_phone_bridge(*hub_);
      return "ok";
    }
    if (command == "phone-events") return take_as_json(events_);
    if (command == "phone-ends") return take_as_json(ends_);
    if (command == "phone-saved") return take_as_json(saved_);
    if (command == "phone-send-file") {
      std::string path;
      std::getline(words >> std::ws, path);
      Result<std::vector<std::string>> started = send_files_to_phone(hub_, {path});
      if (!started) return "error " + started.error().message;
      std::string names;
      for (const std::string& name : *started) names += (names.empty() ? "" : ", ") + name;
      return names;
    }
    return std::nullopt;
  }

 private:
  static std::optional<std::string> loopback_default(const char* name) {
    if (const char* set = std::getenv(name)) return std::string(set);
    return std::string("127.0.0.1");
  }

  std::string queue(std::istringstream& words) {
    std::string id, kind, rest;
    words >> id >> kind;
    std::getline(words >> std::ws, rest);
    std::optional<DesktopMessage> message;
    if (kind == "ring" && (rest == "on" || rest == "off")) message = DesktopMessage{DesktopMessage::Ring{rest == "on"}};
    if (kind == "share") message = DesktopMessage{DesktopMessage::Share{rest}};
    if (!message) return "error unknown message";
    return queue_to_phone(*hub_, id, std::move(*message)) ? "true" : "false";
  }

  void record(std::string event) { record_in(events_, std::move(event)); }
  void record_in(std::vector<std::string>& list, std::string item) {
    std::lock_guard lock(mutex_);
    list.push_back(std::move(item));
  }

  template <class Items>
  std::string take_as_json(Items& items) {
    Items taken;
    {
      std::lock_guard lock(mutex_);
      taken.swap(items);
    }
    JsonWriter writer;
    writer.begin_array();
    for (const auto& item : taken) {
      if constexpr (std::is_same_v<std::decay_t<decltype(item)>, std::string>) {
        writer.string(item);
      } else if (item) {
        writer.string(*item);
      } else {
        writer.null();
      }
    }
    writer.end_array();
    return writer.take();
  }

  std::shared_ptr<PhoneHub> hub_;
  std::uint16_t port_;
  AsyncRuntime runtime_{2, 2};
  std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<std::string> saved_;
  std::vector<std::optional<std::string>> ends_;
};

}  // namespace

int main(int argc, char** argv) {
  pivra::keep_freed_memory_for_reuse();
  ApiStartOptions options;
  options.port = 0;
  std::optional<std::uint16_t> phone_port;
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
    } else if (flag == "--phone-port" && number && value <= 65535) {
      phone_port = static_cast<std::uint16_t>(value);
    } else {
      reply("error usage: pivra_test_host [--port N] [--keep-alive-ms N] [--write-limit-ms N] "
            "[--threads N] [--phone-port N]");
      return 2;
    }
  }

  const std::filesystem::path data_dir = choose_data_dir();
  if (data_dir.empty()) {
    reply("error could not make a temporary data folder");
    return 1;
  }
  auto store = std::make_shared<ActivityStore>();
  const std::filesystem::path settings_path = data_dir / "settings.json";
  SettingsStore settings(settings_path, load_settings(settings_path));
  auto started =
      start_api(store, focus_api_routes(load_focus_coach(data_dir, settings, store)), data_dir / "api.json", options);
  if (!started) {
    reply("error " + started.error().message);
    return 1;
  }
  reply("http://127.0.0.1:" + std::to_string(started->info.port) + " " + data_dir.string());
  std::optional<PhoneMode> phone;
  if (phone_port) {
    phone.emplace(data_dir, store, *phone_port);
    reply("phone " + phone->start());
  }

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command, first, second;
    words >> command >> first >> second;
    if (command.empty()) continue;
    if (phone && command.rfind("phone-", 0) == 0) {
      std::istringstream phone_words(line);
      phone_words >> command;
      reply(phone->run(command, phone_words).value_or("error unknown command"));
    } else if (command == "press") {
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
