#include "app/main/command_line.h"

#include <algorithm>

namespace pivra {

StartMode start_mode(const std::vector<std::string>& args) {
  if (!args.empty() && args.front() == "--appbar-guard") return StartMode::appbar_guard;
  auto has = [&args](const char* flag) { return std::find(args.begin(), args.end(), flag) != args.end(); };
  if (has("--register-cli")) return StartMode::register_cli;
  if (has("--unregister-cli")) return StartMode::unregister_cli;
  if (has("--installed")) return StartMode::installed;
  if (has("--uninstalling")) return StartMode::uninstalling;
  return StartMode::normal;
}

} // namespace pivra
