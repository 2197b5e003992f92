#pragma once
// The thread "pivra-battery": reads the PC's battery every 3 s, keeps the
// battery member of the system status current (whatever the feature switch
// says) and, with the switch on, shows the power-source card when the PC is
// plugged in or unplugged and the low-battery card when the charge falls
// through 20 % or 10 % on battery. The first reading, and the first after
// the battery was missing, only sets the baseline.

#include <chrono>
#include <optional>

#include "app/providers/provider_context.h"
#include "app/providers/provider_wait.h"
#include "app/shell/battery_status.h"
#include "app/store/activity_store.h"

namespace pivra {

inline constexpr std::chrono::seconds kBatteryReadPeriod{3};

// Where the battery is read from; the provider's only view of the system.
class BatterySource {
 public:
  virtual ~BatterySource() = default;
  // None without a battery or a known charge.
  virtual std::optional<BatteryStatus> read() = 0;
};

// The power-supply class of sysfs below sys_root().
class SysfsBatterySource final : public BatterySource {
 public:
  std::optional<BatteryStatus> read() override;
};

// The cards' rules over successive readings.
class BatteryCards {
 public:
  explicit BatteryCards(ActivityStore& store) : store_(store) {}

  // One pass's reading; `cards_on` is the feature switch of this pass.
  void pass(const std::optional<BatteryStatus>& status, bool cards_on);

 private:
  ActivityStore& store_;
  std::optional<bool> previous_charging_;  // none until a reading with a battery
  std::uint8_t previous_percent_ = 0;
};

// The provider's loop over any source; never returns.
[[noreturn]] void run_battery_loop(const ProviderContext& context, BatterySource& source, ProviderWait& waits);

// The thread body: sysfs.
void run_battery_provider(ProviderContext context);

} // namespace pivra
