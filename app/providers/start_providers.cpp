/*
 * Holds the application's table of provider threads and walks such a table to launch them. The
 * caller passes in both the rows and the function that starts a thread, so the walk works equally
 * on a test's table or with a starter that refuses. Control goes row by row on the calling thread,
 * and a refusal ends the walk at once.
 */
#include "app/providers/start_providers.h"

#include "app/providers/battery/battery_provider.h"
#include "app/providers/bluetooth/bluetooth_provider.h"
#include "app/providers/camera/camera_provider.h"
#include "app/providers/downloads/downloads_provider.h"
#include "app/providers/keyboard/keyboard_provider.h"
#include "app/providers/media/media_provider.h"
#include "app/providers/microphone/microphone_provider.h"
#include "app/providers/volume/volume_provider.h"
#include "app/providers/weather/weather_provider.h"

#include <vector>

#include <fmt/format.h>

namespace pivra {

std::span<const ProviderRow> provider_rows() {
  // Static because the returned span only points at the rows, which must outlive its users.
  static const std::vector<ProviderRow> rows = {
      {"pivra-media", "failed to start media provider", run_media_provider},
      {"pivra-volume", "failed to start volume provider", run_volume_provider},
      {"pivra-battery", "failed to start battery provider", run_battery_provider},
      {"pivra-microphone", "failed to start microphone provider", run_microphone_provider},
      {"pivra-camera", "failed to start camera provider", run_camera_provider},
      {"pivra-keyboard", "failed to start keyboard provider", run_keyboard_provider},
      {"pivra-weather", "failed to start weather provider", run_weather_provider},
      {"pivra-bluetooth", "failed to start bluetooth provider", run_bluetooth_provider},
      {"pivra-downloads", "failed to start downloads provider", run_downloads_provider},
  };
  return rows;
}

Status start_providers(const ProviderContext& context, std::span<const ProviderRow> rows,
                       const ThreadStarter& start) {
  for (const ProviderRow& row : rows) {
    // Captures the function pointer and a copy of the context, not the references `row` and
    // `context`, because the thread may still run after what they refer to has gone.
    Status started = start(row.thread_name, [body = row.body, copy = context] { body(copy); });
    if (!started) return Error{fmt::format("{}: {}", row.failure, started.error().message)};
  }
  return {};
}

} // namespace pivra
