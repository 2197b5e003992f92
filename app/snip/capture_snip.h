#pragma once
// One snip: the selector is opened and the clipboard watched until the
// picture arrives, the user gives up, or a newer snip request takes over.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/clipboard/clipboard.h"
#include "app/snip/snip_selector.h"

namespace pivra {

inline constexpr std::string_view kSelectorFailedLine = "[pivra] could not open the snipping bar: {}\n";

inline constexpr std::chrono::milliseconds kSnipPollPeriod{200};
inline constexpr std::chrono::milliseconds kSnipLongestWait{90'000};
inline constexpr std::chrono::milliseconds kSnipNeverShown{20'000};
inline constexpr std::chrono::milliseconds kSnipClosedGrace{1'500};

// Time as the capture sees it; tests pass a fake whose sleep moves it on.
struct SnipClock {
  std::function<std::chrono::milliseconds()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};
SnipClock steady_snip_clock();

struct SnipCapture {
  Clipboard& clipboard;
  SnipSelector& selector;
  SnipClock clock = steady_snip_clock();
};

// The PNG bytes of the snip, or nothing: the selector could not open (logged),
// was closed without a picture, 90 s passed, or `still_current` (asked once
// per poll) answered false. A clipboard change without a picture is passed
// over for good; only a later change is looked at.
std::optional<std::string> capture_snip(SnipCapture& capture, const std::function<bool()>& still_current);

} // namespace pivra
