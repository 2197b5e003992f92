/*
 * Turns successive battery readings into the shared status and the cards. Each pass drains the
 * source's change reports, reads it, stores the reading, then lets BatteryCards compare it with
 * the pass before. Draining comes first, so a change that arrives during the read is still pending
 * when the loop goes on to wait.
 */
#include "app/providers/battery/battery_provider.h"

#include "app/providers/battery/battery_cards.h"
#include "app/providers/battery/power_supply.h"
#include "app/providers/provider_activity.h"
#include "app/providers/system_status.h"

namespace pivra {

std::optional<BatteryStatus> SysfsBatterySource::read() { return read_power_supplies(sys_root()); }

void BatteryCards::pass(const std::optional<BatteryStatus>& status, bool cards_on) {
  const std::optional<bool> previous_charging = previous_charging_;
  const std::uint8_t previous_percent = previous_percent_;
  // The baseline moves on before any return below, so a change made while the cards are off is
  // used up and does not show once they are on again. A missing reading clears the charging state,
  // which silences the next reading too.
  previous_charging_ = status ? std::optional(status->charging) : std::nullopt;
  if (status) previous_percent_ = status->percent;
  if (!status || !cards_on || !previous_charging) return;

  if (status->charging) {
    if (!*previous_charging) {
      upsert_provider_activity(store_, power_source_card(*status));
      store_.remove(std::string(kBatteryLowCardId), RemovalReason::deleted);
    }
    return;
  }
  if (*previous_charging) upsert_provider_activity(store_, power_source_card(*status));
  // Only a downward crossing counts: 21 to 20 alerts, 20 to 19 does not. The break keeps a fall
  // through both thresholds, such as 25 to 8, to one card.
  for (std::uint8_t threshold : {20, 10}) {
    if (previous_percent > threshold && status->percent <= threshold) {
      upsert_provider_activity(store_, low_battery_card(status->percent));
      break;
    }
  }
}

void run_battery_loop(const ProviderContext& context, BatterySource& source, ProviderWait& waits) {
  BatteryCards cards(*context.activities);
  for (;;) {
    // Taken before the reading, so the time spent reading counts towards the period.
    const auto next = std::chrono::steady_clock::now() + kBatteryReadPeriod;
    source.take_changes();  // what came before this reading is in it
    std::optional<BatteryStatus> status = source.read();
    update_system_status(*context.system_status, context.app, [&](SystemStatus& shared) {
      if (shared.battery == status) return false;
      shared.battery = status;
      return true;
    });
    cards.pass(status, snapshot_settings(context.settings).features.battery);
    // A settings change does not hurry the next reading.
    if (!status && source.reports_changes()) {
      // Nothing can show until a power supply comes or changes.
      do {
        // The wait may end for another reason than a supply event, so the loop goes back to
        // waiting until the source confirms one.
        waits.wait(nullptr, std::nullopt);
      } while (!source.take_changes());
      continue;
    }
    while (std::chrono::steady_clock::now() < next) waits.wait(nullptr, next);
  }
}

void run_battery_provider(ProviderContext context) {
  SysfsBatterySource source;
  // The descriptor stays owned by `source`, which is declared before `waits` and so outlives the
  // function that captures its number.
  const int changes = source.changes_fd();
  ProviderWait waits(context,
                     [changes](int wake_fd, std::optional<SteadyTime> deadline) { poll_until(wake_fd, deadline, changes); });
  run_battery_loop(context, source, waits);
}

} // namespace pivra
