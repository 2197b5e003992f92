#pragma once
// Starting the application with the desktop session: an XDG autostart entry
// ("pivra.desktop" in $XDG_CONFIG_HOME/autostart, else ~/.config/autostart)
// that runs this program. The entry is on while the file exists.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/data_dir.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kAutostartFileName = "pivra.desktop";

// Nothing when neither XDG_CONFIG_HOME nor HOME is set.
std::optional<std::filesystem::path> autostart_folder(const EnvLookup& env = process_env);

// `program` quoted for the Exec key of a desktop entry.
std::string desktop_exec_quote(std::string_view program);

// The entry's whole text.
std::string autostart_entry_text(const std::filesystem::path& program);

class AutostartEntry {
 public:
  // An empty folder: the user's folder is unknown, and every call fails.
  AutostartEntry(std::filesystem::path folder, std::filesystem::path program)
      : folder_(std::move(folder)), program_(std::move(program)) {}

  Result<bool> is_enabled() const;
  // Whether the entry is there and starts this program (not another copy).
  Result<bool> starts_this_program() const;
  // Writes or removes the entry, then reads it back.
  Result<bool> set_enabled(bool enabled);

  std::filesystem::path file() const { return folder_ / kAutostartFileName; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path program_;
};

} // namespace pivra
