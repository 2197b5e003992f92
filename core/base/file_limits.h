#pragma once
// The largest file each reader of a known kind of file accepts: far above
// anything the file legitimately holds, so only a file that is not what it
// should be is refused (read_whole_file).

#include <cstddef>

namespace pivra {

// api.json: port, token, pid and version, about 150 bytes.
inline constexpr std::size_t kApiInfoFileLimit = 64 * 1024;
// settings.json of the application: a few kilobytes.
inline constexpr std::size_t kSettingsFileLimit = 1024 * 1024;
// phone.json: about 250 bytes per paired phone, five of them in normal use.
inline constexpr std::size_t kPhoneFileLimit = 1024 * 1024;
// The coding agents' settings files, which hold their users' own settings too.
inline constexpr std::size_t kAgentSettingsFileLimit = 16 * 1024 * 1024;
// Codex's config.toml: the user's own settings for it, a few kilobytes.
inline constexpr std::size_t kCodexConfigFileLimit = 4 * 1024 * 1024;

// A screenshot: the PNG a snip left on the clipboard, whose blocks are read
// up to 200 MiB.
inline constexpr std::size_t kScreenshotFileLimit = 209'715'200;

// focus-session.json: one running session, about 120 bytes.
inline constexpr std::size_t kFocusSessionFileLimit = 64 * 1024;
// focus-report.json: the ISO week last reported, about 20 bytes.
inline constexpr std::size_t kFocusReportFileLimit = 64 * 1024;
// A day file of the usage history: a few kilobytes (tens of programs, a
// handful of focus sessions).
inline constexpr std::size_t kDayUsageFileLimit = 4 * 1024 * 1024;

} // namespace pivra
