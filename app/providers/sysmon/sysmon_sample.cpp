/*
 * Writes a sample as one JSON object with a fixed key order, passing a single JsonWriter through
 * the helpers. Each key is written even when its figure is empty, so a reader finds null and not a
 * missing key.
 */
#include "app/providers/sysmon/sysmon_sample.h"

#include "core/json/json_writer.h"

namespace pivra {
namespace {

// Kept apart from the double overload because widening first would show: 0.1f as a double is
// 0.10000000149..., not 0.1.
void write_optional(JsonWriter& out, const std::optional<float>& value) {
  if (value) {
    out.floating32(*value);
  } else {
    out.null();
  }
}

void write_optional(JsonWriter& out, const std::optional<double>& value) {
  if (value) {
    out.floating(*value);
  } else {
    out.null();
  }
}

} // namespace

// Writes only the value, so the caller must have written the key.
void write_disk_usage(JsonWriter& out, const std::optional<DiskUsage>& disk) {
  if (!disk) {
    out.null();
    return;
  }
  out.begin_object();
  out.key("name");
  out.string(disk->name);
  out.key("used");
  out.unsigned_integer(disk->used);
  out.key("total");
  out.unsigned_integer(disk->total);
  out.end_object();
}

std::string write_sysmon_sample(const SysmonSample& sample) {
  JsonWriter out;
  out.begin_object();
  out.key("cpu");
  write_optional(out, sample.cpu);
  out.key("mem_used");
  out.unsigned_integer(sample.mem_used);
  out.key("mem_total");
  out.unsigned_integer(sample.mem_total);
  out.key("gpu");
  write_optional(out, sample.gpu);
  out.key("net_down");
  write_optional(out, sample.net_down);
  out.key("net_up");
  write_optional(out, sample.net_up);
  out.key("disk");
  write_disk_usage(out, sample.disk);
  out.end_object();
  return out.take();
}

} // namespace pivra
