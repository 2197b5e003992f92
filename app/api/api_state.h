#pragma once
// The shared state every request of the local API works with.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>

#include "app/api/api_route_rows.h"

namespace pivra {

class ActivityStore;

struct ApiState {
  std::shared_ptr<ActivityStore> store;
  std::shared_ptr<const ApiRouteRows> routes;  // the features' routes; none when null
  std::uint16_t port = 0;             // the bound port, fixed for the life of the server
  std::string info_file;              // the api.json that local tools read the token from

  // Only through current_api_token / replace_api_token.
  mutable std::shared_mutex token_lock;
  std::string token;
};

// A copy taken under the read lock; nobody holds the lock while comparing.
std::string current_api_token(const ApiState& state);

// From this call on requests are checked against `token` only.
void replace_api_token(ApiState& state, std::string token);

}  // namespace pivra
