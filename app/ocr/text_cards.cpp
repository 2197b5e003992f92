/*
 * Builds the text reader's cards. Each outcome has a small function that picks title, state and
 * seconds to show, and text_card puts them under the one shared id.
 */
#include "app/ocr/text_cards.h"

#include <fmt/format.h>

#include "core/activity/status_card.h"
#include "core/text/unicode.h"

namespace pivra {

namespace {
constexpr std::size_t kPreviewChars = 90;
}

std::string preview_text(std::string_view text) {
  // Counts code points, not bytes, so 90 accented letters still pass unshortened.
  if (count_code_points(text) <= kPreviewChars) return std::string(text);
  // The ellipsis takes one of the 90 places: a text of 91 code points becomes its first 89 and
  // "…".
  return fmt::format("{}\u2026", cut_to_code_points(text, kPreviewChars - 1));
}

ActivityInput text_card(std::string title, std::string subtitle, ActivityState state, std::uint64_t ttl_seconds) {
  return status_card(kOcrCardId, "builtin:text", std::move(title), std::move(subtitle), state,
                     static_cast<double>(ttl_seconds));
}

ActivityInput text_error_card(std::string_view error) {
  return text_card(std::string(kTextFailedTitle), preview_text(error), ActivityState::error, 6);
}

ActivityInput no_text_card() {
  return text_card(std::string(kNoTextTitle), std::string(kNoTextSubtitle), ActivityState::warning, 5);
}

ActivityInput no_language_card() {
  return text_card(std::string(kNoLanguageTitle), std::string(kNoLanguageSubtitle), ActivityState::warning, 10);
}

ActivityInput lines_copied_card(std::size_t lines, std::string_view first_line) {
  // Only exactly one line gets the singular.
  std::string title = lines == 1 ? std::string("1 line copied") : fmt::format("{} lines copied", lines);
  return text_card(std::move(title), preview_text(first_line), ActivityState::success, 6);
}

} // namespace pivra
