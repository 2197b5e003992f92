/*
 * Turns the text of a mount table into entries that own their strings. parse_mounts takes one line
 * at a time, split_fields cuts it at blanks, and unescape_field decodes the three fields that are
 * kept. Splitting has to come before decoding, because a decoded space inside a mount point would
 * otherwise end its field.
 */
#include "app/providers/sysmon/mount_table.h"

namespace pivra {
namespace {

bool is_octal(char c) { return c >= '0' && c <= '7'; }

std::string unescape_field(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) && is_octal(field[i + 2]) &&
        is_octal(field[i + 3])) {
      // \040 gives 0*64 + 4*8 + 0 = 32, a space; \777 would give 511, more than a byte holds, and
      // so stays as written.
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      if (value <= 0xff) {
        out += static_cast<char>(value);
        // Skips the three digits; the loop's own step skips the backslash.
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

} // namespace

std::vector<MountEntry> parse_mounts(std::string_view text) {
  std::vector<MountEntry> mounts;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::vector<std::string_view> fields = split_fields(line);
    if (fields.size() < 3) continue;
    mounts.push_back(MountEntry{unescape_field(fields[0]), unescape_field(fields[1]), unescape_field(fields[2])});
  }
  return mounts;
}

} // namespace pivra
