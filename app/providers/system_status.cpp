/*
 * Keeps one battery and weather status behind a mutex and sends it as JSON when a change is
 * reported. An update edits the status under the lock, takes a copy there, and emits that copy
 * after the lock is released.
 */
#include "app/providers/system_status.h"

#include "app/shell/emit.h"
#include "core/json/json_writer.h"

namespace pivra {

std::string write_system_status(const SystemStatus& status) {
  JsonWriter out;
  out.begin_object();
  out.key("battery");
  write_battery_status(out, status.battery);
  out.key("weather");
  write_weather_snapshot(out, status.weather);
  out.end_object();
  return out.take();
}

SystemStatus SharedSystemStatus::copy() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::optional<SystemStatus> SharedSystemStatus::change(const std::function<bool(SystemStatus&)>& change) {
  std::lock_guard lock(mutex_);
  // A callback that returns false suppresses the event, but anything it already edited stays in
  // the status.
  if (!change(status_)) return std::nullopt;
  return status_;
}

void emit_system_status(App& app, const SystemStatus& status) {
  emit_all(app, kSystemStatusEvent, write_system_status(status));
}

void update_system_status(SharedSystemStatus& shared, const std::weak_ptr<App>& app,
                          const std::function<bool(SystemStatus&)>& change) {
  std::optional<SystemStatus> changed = shared.change(change);
  if (!changed) return;
  // With the app gone the change is still stored; just the event is dropped.
  if (std::shared_ptr<App> held = app.lock()) emit_system_status(*held, *changed);
}

} // namespace pivra
