/*
 * Converts between local paths and the file URI texts that programs exchange. Writing goes through
 * file_uri, which both list forms call for each path. Reading goes from paths_from_uri_list, which
 * splits lines, to path_from_file_uri, which checks scheme and host, to unescape_path. The reader
 * is told the machine's own host name by its caller, and own_host_name supplies one.
 */
#include "app/shelf/uri_list.h"

#include <unistd.h>

#include <climits>

#include "core/text/unicode.h"

namespace pivra {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> unescape_path(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: in "a%2" the sign is at 1 and 1 + 2 reaches the size
    // 3, so it is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char byte = static_cast<char>(high * 16 + low);
    // A decoded NUL would end the path early in system calls, and a decoded "/" would split one
    // file name into two components.
    if (byte == '\0' || byte == '/') return std::nullopt;
    out += byte;
    i += 2;
  }
  return out;
}

} // namespace

std::string file_uri(const std::filesystem::path& absolute) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : absolute.native()) {
    // Where char is signed, the byte C3 would be negative and index before the digits; unsigned,
    // it gives 12 and 3, hence "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (unreserved(byte) || byte == '/') {
      uri += c;
    } else {
      uri += '%';
      uri += digits[byte >> 4];
      uri += digits[byte & 0x0f];
    }
  }
  return uri;
}

std::string build_uri_list(const std::vector<std::filesystem::path>& absolute_paths) {
  std::string list;
  for (const auto& path : absolute_paths) list += file_uri(path) + "\r\n";
  return list;
}

std::string copied_files_text(const std::vector<std::filesystem::path>& absolute_paths) {
  std::string text = "copy";
  for (const auto& path : absolute_paths) text += "\n" + file_uri(path);
  return text;
}

std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri, std::string_view own_host) {
  if (uri.size() < 5 || ascii_lower(uri.substr(0, 5)) != "file:") return std::nullopt;
  // Checked before unescaping, so a file name holding an escaped "%23" still passes.
  if (uri.find('#') != std::string_view::npos) return std::nullopt;
  std::string_view rest = uri.substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string host = ascii_lower(rest.substr(0, slash));
    // An empty own_host matches no named host, which leaves only the empty authority and
    // localhost.
    if (!host.empty() && host != "localhost" && (own_host.empty() || host != ascii_lower(own_host))) {
      return std::nullopt;
    }
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  std::optional<std::string> path = unescape_path(rest);
  if (!path) return std::nullopt;
  return std::filesystem::path(std::move(*path));
}

std::vector<std::filesystem::path> paths_from_uri_list(std::string_view text, std::string_view own_host) {
  std::vector<std::filesystem::path> paths;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = path_from_file_uri(line, own_host)) paths.push_back(std::move(*path));
  }
  return paths;
}

std::string own_host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  // The array starts zeroed and its last byte is never offered to the call, so the name is
  // terminated even if it was cut short.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

} // namespace pivra
