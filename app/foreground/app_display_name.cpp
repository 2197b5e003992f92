/*
 * Picks a display name by trying sources in order: the fixed table, the desktop entry, then the
 * file's stem. A fixed name wins even when the program has an entry of its own.
 */
#include "app/foreground/app_display_name.h"

#include <array>
#include <utility>

#include "app/foreground/exe_stem.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// Programs whose own names say little; looked up by lower-case stem.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kFixedNames = {{
    {"explorer", "File Explorer"},
    {"windowsterminal", "Terminal"},
    {"msedge", "Microsoft Edge"},
    {"applicationframehost", "Windows app"},
}};

} // namespace

std::string app_display_name(std::string_view exe, const DesktopEntries& entries) {
  const std::optional<std::string> entry_name = entries.name_of(exe);
  // This view points into `entry_name`, which must stay alive and unchanged until the description
  // is copied out.
  const std::string_view description = entry_name ? trim_white_space(*entry_name) : std::string_view();
  const std::string stem = exe_stem(exe);
  const std::string key = ascii_lower(stem);
  for (const auto& [fixed_stem, name] : kFixedNames) {
    if (key == fixed_stem) return std::string(name);
  }
  // The limit counts code points, not bytes, so 40 two-byte letters (80 bytes) still fit.
  if (!description.empty() && count_code_points(description) <= kMaxDescriptionChars &&
      description.find(".exe") == std::string_view::npos) {
    return std::string(description);
  }
  if (stem.empty()) return std::string(kUnknownApp);
  return stem;
}

std::string app_display_name(std::string_view exe) { return app_display_name(exe, installed_desktop_entries()); }

} // namespace pivra
