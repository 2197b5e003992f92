#include "app/memos/memo_status.h"

#include <charconv>

#include "core/json/json_writer.h"

namespace pivra {
namespace {

// The float's shortest decimal digits read back as a double, so the writer
// prints those digits and not the float's full binary value.
double shortest_double(float value) {
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double widened = value;
  std::from_chars(buffer, written.ptr, widened);
  return widened;
}

} // namespace

std::string memo_status_to_json(const MemoStatus& status) {
  JsonWriter w;
  w.begin_object();
  w.key("recording");
  w.boolean(status.recording);
  w.key("started_at");
  if (status.started_at) {
    w.unsigned_integer(*status.started_at);
  } else {
    w.null();
  }
  w.key("level");
  w.floating(shortest_double(status.level));
  w.key("max_ms");
  w.unsigned_integer(status.max_ms);
  w.end_object();
  return w.take();
}

} // namespace pivra
