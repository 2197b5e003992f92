#pragma once
// The keyboard card "pivra.keyboard": a lock key switched, or the input
// language changed within one window. Every card of a reading shares the one
// id, so the last of them is what stays on show.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/providers/keyboard/keyboard_state.h"
#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kKeyboardCardId = "pivra.keyboard";

ActivityInput keyboard_card(std::string title, std::optional<std::string> subtitle, bool on);
// "Caps Lock on", "Num Lock off".
ActivityInput lock_key_card(std::string_view name, bool on);

// The three-letter language code of a layout ("deu" for "de"); empty when
// unknown.
using LayoutLanguage = std::function<std::string(const std::string& layout)>;

// The cards due between two readings, in order: Caps Lock, Num Lock, input
// language. A language card needs both layouts known, the same window and a
// layout name.
std::vector<ActivityInput> keyboard_changes(const KeyboardState& previous, const KeyboardState& current,
                                            const LayoutLanguage& language);

} // namespace pivra
