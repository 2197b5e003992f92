/*
 * Converts the activity enumerations to their text names and back, and builds buttons. Each
 * enumeration has one table in which a name's position equals the enumerator's value: name_of
 * indexes it, the reverse functions search it, and the *_names functions expose it. Reordering or
 * extending an enumeration therefore means changing its table in the same way.
 */
#include "core/activity/activity.h"

#include <array>
#include <utility>

namespace pivra {
namespace {

// The sizes are written out: one name too many stops the build, but one too few leaves an empty
// name at the end.
constexpr std::array<std::string_view, 6> kTemplateNames{"status", "progress", "countdown", "media", "level", "alert"};
constexpr std::array<std::string_view, 5> kStateNames{"active", "success", "warning", "error", "info"};
constexpr std::array<std::string_view, 4> kPriorityNames{"low", "normal", "high", "urgent"};
constexpr std::array<std::string_view, 4> kReasonNames{"dismissed", "expired", "evicted", "deleted"};

// Callers name E, as it cannot be deduced. "high" is found at index 2 and becomes
// ActivityPriority::high; "High" matches nothing and gives nullopt.
template <class E, std::size_t N>
std::optional<E> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}

} // namespace

std::string_view name_of(ActivityTemplate value) { return kTemplateNames[static_cast<std::size_t>(value)]; }
std::string_view name_of(ActivityState value) { return kStateNames[static_cast<std::size_t>(value)]; }
std::string_view name_of(ActivityPriority value) { return kPriorityNames[static_cast<std::size_t>(value)]; }
std::string_view name_of(RemovalReason value) { return kReasonNames[static_cast<std::size_t>(value)]; }

std::optional<ActivityTemplate> template_from_name(std::string_view name) {
    return find_name<ActivityTemplate>(kTemplateNames, name);
}
std::optional<ActivityState> state_from_name(std::string_view name) {
    return find_name<ActivityState>(kStateNames, name);
}
std::optional<ActivityPriority> priority_from_name(std::string_view name) {
    return find_name<ActivityPriority>(kPriorityNames, name);
}
std::optional<RemovalReason> reason_from_name(std::string_view name) {
    return find_name<RemovalReason>(kReasonNames, name);
}

// The spans view constants that live as long as the program, so callers may keep them.
std::span<const std::string_view> template_names() { return kTemplateNames; }
std::span<const std::string_view> state_names() { return kStateNames; }
std::span<const std::string_view> priority_names() { return kPriorityNames; }
std::span<const std::string_view> reason_names() { return kReasonNames; }

Action make_action(std::string_view id, std::string_view label, bool dismiss) {
    return Action{std::string(id), std::string(label), std::nullopt, dismiss};
}

Action make_action_owned(std::string_view id, std::string label) {
    return Action{std::string(id), std::move(label), std::nullopt, false};
}

} // namespace pivra
