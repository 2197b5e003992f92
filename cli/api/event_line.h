#pragma once
// One announcement of the event stream as the tool reads it from a "data:"
// line, and the words the watch command shows for removals. The compact
// form of an announcement is core's `server_event_to_json`.

#include <string_view>

#include "core/activity/activity.h"
#include "core/json/json_reader.h"

namespace pivra::cli {

// `text` is what follows "data:", trimmed. One JSON object whose "type" (at
// any place, exactly once) names the variant; the variant's fields are all
// required (but a press's revision and a card's revision, which an older
// application does not send), other keys are skipped (but not inside buttons
// and media).
// Nesting deeper than 128 levels is refused; only blanks may follow.
JsonResult<ServerEvent> parse_event_line(std::string_view text);

// "Dismissed", "Expired", "Evicted", "Deleted".
std::string_view display_word(RemovalReason reason);

} // namespace pivra::cli
