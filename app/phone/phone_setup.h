#pragma once
// The phone link's set-up steps: the hub's four hooks, then the bridge when
// the phone link is on. The hub itself is made with the application state.

#include "app/phone/phone_hub.h"
#include "app/phone/phone_records.h"
#include "app/shell/app.h"
#include "app/shell/shell_records.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kPhoneLiveEvent = "phone-live";
inline constexpr std::string_view kPhoneBridgeLine = "[pivra] phone bridge: {}\n";

// "phone-live" with the state's JSON to every window.
void emit_phone_live(App& app, const PhoneLive& live);

inline constexpr std::string_view kPhoneHooksSetupStep = "phone hooks";
inline constexpr std::string_view kPhoneTasksSetupStep = "phone tasks";

Status store_phone_hooks(const AppHandle& app, const ShellRecords& records, const PhoneRecords& phone);

// The action task on the card presses, then the bridge when the phone link
// is on. A bridge that cannot start is reported; the application runs on.
Status start_phone_tasks(const AppHandle& app, const ShellRecords& records, const PhoneRecords& phone);

} // namespace pivra
