#pragma once
// The five activity routes: list, create or replace, read, change, remove.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/api/api_response.h"
#include "app/api/api_state.h"
#include "app/store/activity_store.h"
#include "core/activity/activity.h"

namespace pivra {

// "[", the activities' JSON separated by ",", "]".
std::string activity_list_json(const std::vector<Activity>& activities);

// 200 with the activity's JSON.
ApiResponse activity_response(const Activity& activity, unsigned status = 200);

// Invalid: 422 with the message and the field; NotFound: 404; BuiltIn: 403.
ApiResponse activity_error_response(const StoreError& error);

ApiResponse handle_list_activities(const ApiState& state);
ApiResponse handle_create_activity(const ApiState& state, std::string_view body);
ApiResponse handle_get_activity(const ApiState& state, const std::string& id);
ApiResponse handle_update_activity(const ApiState& state, const std::string& id,
                                   std::string_view body);
// With `updated_before` (the query "updated_before=<ms>") the activity is
// removed only when it was last written before that instant, else 412: a
// client names the card it means to remove, and a newer card of the same id,
// posted meanwhile by someone else, stays. The check and the removal happen
// under one store lock.
ApiResponse handle_delete_activity(const ApiState& state, const std::string& id,
                                   std::string_view query = {});

}  // namespace pivra
