#pragma once
// The thread "pivra-battery": reads the PC's battery every 3 s (on a PC
// without one, whenever the kernel reports a power-supply event), keeps the
// battery member of the system status current (whatever the feature switch
// says) and, with the switch on, shows the power-source card when the PC is
// plugged in or unplugged and the low-battery card when the charge falls
// through 20 % or 10 % on battery. The first reading, and the first after
// the battery was missing, only sets the baseline.

#include <chrono>
#include <optional>

#include "app/providers/battery/power_supply_events.h"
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
  // Whether take_changes says when a battery may have come; without, the
  // source is read every period whatever it found.
  virtual bool reports_changes() const { return false; }
  // True when a power supply came, went or changed since the last call.
  virtual bool take_changes() { return false; }
};

// The power-supply class of sysfs below sys_root(), and the kernel's events
// for it.
class SysfsBatterySource final : public BatterySource {
 public:
  std::optional<BatteryStatus> read() override;
  bool reports_changes() const override { return events_.fd() >= 0; }
  bool take_changes() override { return events_.take(); }
  // Readable when take_changes has something to read; -1 without events.
  int changes_fd() const { return events_.fd(); }

 private:
  PowerSupplyEvents events_;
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
