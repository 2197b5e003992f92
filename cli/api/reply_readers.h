#pragma once
// Reading the whole body of a successful reply into the tool's records.
// A body that broke off or timed out fails with that failure's own text;
// a body that is not the record fails with "Failed to read JSON: {}" and the
// reader's message with its line and column. Nothing partial is returned.

#include <vector>

#include "cli/api/focus_model.h"
#include "cli/api/http_types.h"
#include "cli/api/request_error.h"
#include "core/activity/activity.h"
#include "core/base/result.h"

namespace pivra::cli {

Result<Activity, RequestError> read_activity_reply(const HttpReply& reply);
Result<FocusStatus, RequestError> read_focus_reply(const HttpReply& reply);
Result<std::vector<Activity>, RequestError> read_activity_list_reply(const HttpReply& reply);
Result<std::vector<DayUsage>, RequestError> read_usage_reply(const HttpReply& reply);

} // namespace pivra::cli
