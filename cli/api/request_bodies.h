#pragma once
// The compact bodies of the tool's create and change requests. Keys are
// written in record order and left out when they hold no value; a patch
// writes null only for a value it clears. A float that is not finite is
// written as null.

#include <string>

#include "core/activity/activity.h"
#include "core/json/json_writer.h"

namespace pivra::cli {

// The word of a template as a JSON string ("status" ... "alert").
void write_template_json(JsonWriter& out, ActivityTemplate value);

// Body of POST /v1/activities. "title" is always written; "actions" whenever
// the input holds a list, an empty one included.
std::string write_activity_input_json(const ActivityInput& input);

// Body of PATCH /v1/activities/{id}; nothing set gives {}.
std::string write_activity_patch_json(const ActivityPatch& patch);

} // namespace pivra::cli
