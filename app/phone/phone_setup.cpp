#include "app/phone/phone_setup.h"

#include <cstdio>

#include <fmt/format.h>

#include "app/phone/file_receiver.h"
#include "app/phone/phone_actions.h"
#include "app/phone/phone_bridge.h"
#include "app/shell/emit.h"
#include "app/shell/open_or_reveal_path.h"

namespace pivra {

void emit_phone_live(App& app, const PhoneLive& live) { emit_all(app, kPhoneLiveEvent, phone_live_json(live)); }

// The hooks hold the application weakly: the hub lives inside it.
Status store_phone_hooks(const AppHandle& app, const ShellRecords&, const PhoneRecords& records) {
  if (!records.phone) return {};
  std::weak_ptr<App> weak = app;
  records.phone->phone_changed_hook.fill([weak] {
    if (AppHandle held = weak.lock()) emit_phone_changed(*held);
  });
  records.phone->phone_live_hook.fill([weak](const PhoneLive& live) {
    if (AppHandle held = weak.lock()) emit_phone_live(*held, live);
  });
  records.phone->file_opener.fill([weak](const std::filesystem::path& path, bool reveal) -> Status {
    AppHandle held = weak.lock();
    if (!held) return Error{"Pivra is ending"};
    if (std::optional<std::string> failed = open_or_reveal_path(held->opener(), path.string(), reveal))
      return Error{*failed};
    return {};
  });
  return {};
}

// The bind may wait for a name to resolve, so it runs on the blocking pool;
// a failure is only reported: the application runs on without the bridge.
Status start_phone_tasks(const AppHandle& app, const ShellRecords& shell, const PhoneRecords& records) {
  if (!records.phone) return {};
  std::weak_ptr<App> weak = app;
  app->states().manage(run_phone_actions(records.phone, [weak](std::function<void()> task) {
    if (AppHandle held = weak.lock()) held->runtime().spawn_blocking(std::move(task));
  }));
  // Partial files of a run that was killed while receiving; transfers of
  // this run, which may start meanwhile, keep theirs.
  app->runtime().spawn_blocking([hub = records.phone] { remove_stale_partial_files(*hub); });
  if (!snapshot_settings(shell.settings).phone.enabled) return {};
  app->runtime().spawn_blocking([weak, hub = records.phone] {
    AppHandle held = weak.lock();
    if (!held) return;
    const std::string host = hub->bind_host.value_or(phone_bind_host());
    Result<std::string> started = start_phone_bridge(hub, held->runtime(), hub->port, host);
    if (!started)
      std::fputs(fmt::format(fmt::runtime(kPhoneBridgeLine), started.error().message).c_str(), stderr);
  });
  return {};
}

} // namespace pivra
