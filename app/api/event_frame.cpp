/*
 * Turns a store announcement into the text that event stream clients receive, by appending a type
 * line and a line of JSON to a string; the form that returns a string wraps the appending one.
 */
#include "app/api/event_frame.h"

#include <type_traits>

#include "core/activity/activity_json.h"

namespace pivra {

std::string_view event_type_name(const ServerEvent& event) {
  return std::visit(
      [](const auto& variant) -> std::string_view {
        using T = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<T, ActivityUpdated>) return "activity.updated";
        if constexpr (std::is_same_v<T, ActivityRemoved>) return "activity.removed";
        // Reached by every alternative not tested above, so a type added to ServerEvent takes this
        // name until it gets a branch of its own.
        return "action.invoked";
      },
      event);
}

std::string server_event_json(const ServerEvent& event) { return server_event_to_json(event); }

void append_api_event(std::string& out, const ServerEvent& event) {
  out += "event: ";
  out += event_type_name(event);
  out += "\ndata: ";
  JsonWriter writer;
  write_server_event(writer, event);
  out += writer.text();
  // The first newline ends the data line and the second ends the event.
  out += "\n\n";
}

std::string api_event_json(const ServerEvent& event) {
  std::string framed;
  append_api_event(framed, event);
  return framed;
}

}  // namespace pivra
