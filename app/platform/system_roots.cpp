/*
 * Chooses the device folder paths: a variable that is set and not empty replaces the usual path,
 * and neither is checked for existence.
 */
#include "app/platform/system_roots.h"

namespace pivra {
namespace {

std::filesystem::path root(const EnvLookup& env, const char* variable, const char* usual) {
  std::optional<std::string> moved = env(variable);
  if (moved && !moved->empty()) return *moved;
  return usual;
}

} // namespace

std::filesystem::path sys_root(const EnvLookup& env) { return root(env, "PIVRA_TEST_SYS_ROOT", "/sys"); }
std::filesystem::path dev_root(const EnvLookup& env) { return root(env, "PIVRA_TEST_DEV_ROOT", "/dev"); }

} // namespace pivra
