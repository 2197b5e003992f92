/*
 * Writes an optional battery reading as exactly one JSON value, so a key written before the call
 * is completed either way.
 */
#include "app/shell/battery_status.h"

#include "core/json/json_writer.h"

namespace pivra {

void write_battery_status(JsonWriter& writer, const std::optional<BatteryStatus>& battery) {
  if (!battery) {
    writer.null();
    return;
  }
  writer.begin_object();
  writer.key("percent");
  writer.unsigned_integer(battery->percent);
  writer.key("charging");
  writer.boolean(battery->charging);
  writer.end_object();
}

} // namespace pivra
