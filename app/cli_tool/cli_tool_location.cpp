#include "app/cli_tool/cli_tool_location.h"

#include <sys/stat.h>

namespace pivra {

std::optional<std::filesystem::path> cli_exe_beside(const std::filesystem::path& app_exe) {
  if (!app_exe.has_parent_path()) return std::nullopt;
  std::filesystem::path tool = app_exe.parent_path() / "bin" / "pivra";
  struct stat info {};
  if (::stat(tool.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 0111) == 0) return std::nullopt;
  return tool;
}

std::optional<std::filesystem::path> cli_exe_path() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return std::nullopt;
  return cli_exe_beside(program);
}

} // namespace pivra
