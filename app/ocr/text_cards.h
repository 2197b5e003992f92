#pragma once
// The cards of the text reader (all under one id, so a new result replaces
// the last) and the shortening rule their subtitles share with the QR reader.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/activity/activity.h"

namespace pivra {

inline constexpr std::string_view kOcrCardId = "pivra.ocr";
inline constexpr std::string_view kTextFailedTitle = "Couldn't read the text";
inline constexpr std::string_view kNoTextTitle = "No text found";
inline constexpr std::string_view kNoTextSubtitle = "Try a larger area, or text with more contrast";
inline constexpr std::string_view kNoLanguageTitle = "Text reading needs a language pack";
// Languages come from the installed tesseract-ocr language packages.
inline constexpr std::string_view kNoLanguageSubtitle =
    "Install a tesseract-ocr language package, such as \"tesseract-ocr-eng\"";
inline constexpr std::string_view kSnipNotAnImage = "the snip wasn't an image Pivra can read";
inline constexpr std::string_view kSnipEmpty = "the snip was empty";
inline constexpr std::string_view kScreenshotGone = "the screenshot is gone";

// At most 90 characters: the text itself, or its first 89 and "…".
std::string preview_text(std::string_view text);

ActivityInput text_card(std::string title, std::string subtitle, ActivityState state, std::uint64_t ttl_seconds);
// "Couldn't read the text" with the error as its subtitle.
ActivityInput text_error_card(std::string_view error);
ActivityInput no_text_card();
ActivityInput no_language_card();
// "1 line copied" or "{} lines copied", with the first line as subtitle.
ActivityInput lines_copied_card(std::size_t lines, std::string_view first_line);

} // namespace pivra
