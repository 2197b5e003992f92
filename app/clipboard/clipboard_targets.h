#pragma once
// Names of the clipboard targets the program reads or offers.

#include <string_view>

namespace pivra {

inline constexpr std::string_view kTextTarget = "UTF8_STRING";
inline constexpr std::string_view kUtf8PlainTarget = "text/plain;charset=utf-8";
inline constexpr std::string_view kLatin1Target = "STRING";
inline constexpr std::string_view kPngTarget = "image/png";
inline constexpr std::string_view kBmpTarget = "image/bmp";
inline constexpr std::string_view kUriListTarget = "text/uri-list";
inline constexpr std::string_view kGnomeCopiedFilesTarget = "x-special/gnome-copied-files";

// Offered by password managers beside a secret: never record it.
inline constexpr std::string_view kPasswordManagerHint = "x-kde-passwordManagerHint";
// Markers by which other programs ask not to be recorded; the last one
// holds a 32-bit little-endian number and excludes when it is 0.
inline constexpr std::string_view kExcludeFromMonitoring = "ExcludeClipboardContentFromMonitorProcessing";
inline constexpr std::string_view kViewerIgnore = "Clipboard Viewer Ignore";
inline constexpr std::string_view kCanIncludeInHistory = "CanIncludeInClipboardHistory";

} // namespace pivra
