/*
 * Readers copy the API token under a shared lock; replacing it excludes them.
 */
#include "app/api/api_state.h"

#include <mutex>

namespace pivra {

std::string current_api_token(const ApiState& state) {
  std::shared_lock lock(state.token_lock);
  return state.token;
}

void replace_api_token(ApiState& state, std::string token) {
  std::unique_lock lock(state.token_lock);
  // The old token leaves in the parameter, freed after unlocking.
  state.token.swap(token);
}

}  // namespace pivra
