/*
 * Brings application names to one comparable form; trimming and lower-casing come first so that a
 * padded or upper-case ".EXE" is still cut.
 */
#include "core/focus/app_name.h"

#include "core/text/unicode.h"

namespace pivra {

std::string normalize_app_name(std::string_view name) {
  std::string lowered = to_lower(trim_white_space(name));
  constexpr std::string_view exe = ".exe";
  if (lowered.size() >= exe.size() && std::string_view(lowered).ends_with(exe)) {
    lowered.resize(lowered.size() - exe.size());
  }
  return lowered;
}

} // namespace pivra
