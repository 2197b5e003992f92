#include "app/main/install_switches.h"

#include "app/cli_tool/cli_on_path.h"

namespace pivra {
namespace {

template <class T>
void note_failure(const Result<T>& result, std::vector<std::string>& failures) {
  if (!result) failures.push_back(result.error().message);
}

} // namespace

std::vector<std::string> take_over_as_installed(AutostartEntry& login_entry,
                                                const std::optional<std::filesystem::path>& tool,
                                                const std::optional<std::filesystem::path>& home) {
  std::vector<std::string> failures;
  note_failure(set_cli_on_path_impl(true, tool, home), failures);
  Result<bool> on = login_entry.is_enabled();
  if (on && *on) {
    note_failure(login_entry.set_enabled(true), failures);
  } else {
    note_failure(on, failures);
  }
  return failures;
}

std::vector<std::string> let_go_when_uninstalled(AutostartEntry& login_entry,
                                                 const std::optional<std::filesystem::path>& tool,
                                                 const std::optional<std::filesystem::path>& home) {
  std::vector<std::string> failures;
  note_failure(set_cli_on_path_impl(false, tool, home), failures);
  Result<bool> ours = login_entry.starts_this_program();
  if (ours && *ours) {
    note_failure(login_entry.set_enabled(false), failures);
  } else {
    note_failure(ours, failures);
  }
  return failures;
}

} // namespace pivra
