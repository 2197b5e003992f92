#include "app/updates/update_check.h"

#include <unistd.h>

#include <thread>

#include <fmt/format.h>

#include "app/updates/update_cards.h"
#include "app/updates/update_version.h"
#include "core/base/app_version.h"
#include "core/json/json_parser.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

constexpr std::string_view kInstallerPrefix = "Pivra-Setup-";
constexpr std::string_view kInstallerEnding = ".exe";
constexpr std::string_view kPartialEnding = ".exe.part";

// The member a JSON reader that keeps the last of repeated keys would see.
const JsonValue* member(const JsonValue& object, std::string_view key) {
  const JsonValue* found = nullptr;
  for (const JsonMember& m : object.members) {
    if (m.key == key) found = &m.value;
  }
  return found;
}

std::optional<UpdateAsset> first_installer(const JsonValue& assets) {
  for (const JsonValue& item : assets.items) {
    if (item.kind != JsonKind::object) continue;
    const JsonValue* name = member(item, "name");
    const JsonValue* url = member(item, "browser_download_url");
    if (!name || !url || name->kind != JsonKind::string || url->kind != JsonKind::string) continue;
    if (!is_installer_file_name(name->string)) continue;
    const JsonValue* size = member(item, "size");
    return UpdateAsset{name->string, url->string,
                       size && size->kind == JsonKind::unsigned_integer ? size->unsigned_integer : 0};
  }
  return std::nullopt;
}

// The version in an installer's or partial download's file name, or nullopt
// when the name is not one of ours.
std::optional<std::string_view> installer_version(std::string_view name) {
  if (!name.starts_with(kInstallerPrefix)) return std::nullopt;
  for (std::string_view ending : {kInstallerEnding, kPartialEnding}) {
    if (name.ends_with(ending) && name.size() >= kInstallerPrefix.size() + ending.size()) {
      return name.substr(kInstallerPrefix.size(), name.size() - kInstallerPrefix.size() - ending.size());
    }
  }
  return std::nullopt;
}

UpdateCheck outcome(std::optional<std::string> latest, bool available, std::string message) {
  return UpdateCheck{std::string(kAppVersion), std::move(latest), available, available, std::move(message)};
}

UpdateCheck failed(std::string_view why) {
  return outcome(std::nullopt, false, fmt::format(fmt::runtime(kCheckFailed), why));
}

UpdateCheck ask_service(UpdateState& state, bool automatic) {
  if (state.service_url.empty()) return outcome(std::nullopt, false, std::string(kNoUpdateAddress));
  Result<std::unique_ptr<HttpClient>> client = state.http();
  if (!client) return failed(client.error().message);
  HttpRequest request{state.service_url + std::string(kLatestReleasePath)};
  request.schemes = HttpSchemes::https_only;
  Result<HttpText, HttpError> reply = (*client)->get_text(request, kReleaseReplyLimit);
  if (!reply) {
    if (reply.error().status == 404) return outcome(std::nullopt, false, std::string(kUpToDate));
    return failed(reply.error().message);
  }
  Result<UpdateInfo> release = read_release(reply->body);
  if (!release) return failed(release.error().message);

  if (!is_newer_version(release->version) || !release->asset) {
    return outcome(release->version, false, std::string(kUpToDate));
  }
  {
    std::lock_guard lock(state.known_lock);
    state.known_update = *release;
  }
  // Only now: the card's button starts the download of the known update.
  if (automatic && !state.downloading.load()) upsert_update_activity(*state.store, update_available_card(*release));
  return outcome(release->version, true, fmt::format("Pivra {} is available.", release->version));
}

} // namespace

Result<UpdateInfo> read_release(std::string_view body) {
  Result<JsonValue, JsonError> json = parse_json(body);
  if (!json || json->kind != JsonKind::object) return Error{std::string(kReleaseFormWrong)};
  const JsonValue* tag = member(*json, "tag_name");
  const JsonValue* assets = member(*json, "assets");
  if (!tag || tag->kind != JsonKind::string || !assets || assets->kind != JsonKind::array) {
    return Error{std::string(kReleaseFormWrong)};
  }
  UpdateInfo release;
  std::string_view version = trim_white_space(tag->string);
  while (!version.empty() && version.front() == 'v') version.remove_prefix(1);
  release.version = std::string(version);
  const JsonValue* notes = member(*json, "body");
  if (notes && notes->kind == JsonKind::string) release.notes = std::string(trim_white_space(notes->string));
  release.asset = first_installer(*assets);
  return release;
}

void clean_updates_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  for (const std::filesystem::directory_entry& entry : entries) {
    std::string name = sanitize_utf8(entry.path().filename().native());
    std::optional<std::string_view> version = installer_version(name);
    if (version && !is_newer_version(*version)) ::unlink(entry.path().c_str());
  }
}

UpdateCheck check_for_update(UpdateState& state, bool automatic) {
  UpdateCheck check = ask_service(state, automatic);
  clean_updates_folder(state.updates_folder);
  return check;
}

void run_update_checks(std::shared_ptr<UpdateState> state) {
  std::this_thread::sleep_for(kFirstCheckDelay);
  for (;;) {
    check_for_update(*state, true);
    std::this_thread::sleep_for(kCheckInterval);
  }
}

} // namespace pivra
