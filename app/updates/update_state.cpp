/*
 * Puts together the state that checks and downloads share, works out the service address and
 * writes a check's outcome as JSON. The address is settled once, before the state is made, and is
 * only stored here.
 */
#include "app/updates/update_state.h"

#ifndef PIVRA_UPDATE_URL
#define PIVRA_UPDATE_URL ""
#endif

namespace pivra {

nlohmann::ordered_json update_check_json(const UpdateCheck& check) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["current"] = check.current;
  // Both branches are wrapped because the conditional needs one type; without a release the key
  // stays, as null.
  json["latest"] = check.latest ? nlohmann::ordered_json(*check.latest) : nlohmann::ordered_json(nullptr);
  json["available"] = check.available;
  json["can_install"] = check.can_install;
  json["message"] = check.message;
  return json;
}

std::string update_service_url(const EnvLookup& env) {
  std::optional<std::string> configured = env(kUpdateUrlVariable);
  // An empty variable counts as unset, but "/" replaces the built-in address and is then stripped
  // to nothing, which leaves no service.
  std::string url = configured && !configured->empty() ? *configured : std::string(PIVRA_UPDATE_URL);
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::shared_ptr<UpdateState> make_update_state(const std::filesystem::path& data_dir, std::string service_url,
                                               std::shared_ptr<ActivityStore> store, InstallerLaunch launch,
                                               HttpClientMaker http) {
  auto state = std::make_shared<UpdateState>();
  state->updates_folder = data_dir / "updates";
  state->service_url = std::move(service_url);
  state->store = std::move(store);
  state->launch = std::move(launch);
  state->http = std::move(http);
  return state;
}

} // namespace pivra
