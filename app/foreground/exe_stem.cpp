/*
 * Cuts at the last slash or backslash, whichever comes later, so Windows and Unix paths both work,
 * then drops a final ".exe".
 */
#include "app/foreground/exe_stem.h"

#include "core/text/unicode.h"

namespace pivra {

std::string exe_stem(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  if (name.size() >= 5 && ascii_lower(name.substr(name.size() - 4)) == ".exe") name.remove_suffix(4);
  return std::string(name);
}

} // namespace pivra
