/*
 * Builds the JSON body of a focus start and writes only the fields that are set, so an unset field
 * differs from a zero or empty one.
 */
#include "cli/api/focus_model.h"

#include "core/json/json_writer.h"

namespace pivra::cli {

std::string write_focus_start_json(const FocusStartRequest& request) {
  JsonWriter out;
  out.begin_object();
  if (request.minutes) {
    out.key("minutes");
    out.unsigned_integer(*request.minutes);
  }
  if (request.label) {
    out.key("label");
    out.string(*request.label);
  }
  if (request.kind) {
    out.key("kind");
    out.string(name_of(*request.kind));
  }
  out.end_object();
  return out.take();
}

} // namespace pivra::cli
