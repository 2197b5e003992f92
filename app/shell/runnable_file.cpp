#include "app/shell/runnable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string_view>

#include <gio/gio.h>

#include "core/text/unicode.h"

namespace pivra {
namespace {

// The types a desktop runs, with every type the database derives from them
// (scripts of any language derive from application/x-executable).
constexpr std::string_view kRunnableTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-ms-ne-executable",
    "application/x-msdownload",
    "application/vnd.microsoft.portable-executable",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/x-bat",
    "application/x-msdos-program",
    "application/vnd.appimage",
    "application/x-iso9660-appimage",
    "application/x-java-archive",
    "application/java-archive",
    "application/x-java-jnlp-file",
    "text/vbscript",
    "text/x-ms-regedit",
};

// Windows programs the database of this system may not know by name yet
// (its text types them as plain text), which a compatibility layer runs.
constexpr std::string_view kRunnableExtensions[] = {".desktop", ".bat", ".cmd", ".com", ".scr",
                                                    ".pif",     ".lnk", ".ps1", ".wsf", ".msp"};

// What the database needs to tell a type by content.
constexpr std::size_t kSniffBytes = 4096;

struct GFreeText {
  void operator()(gchar* text) const { g_free(text); }
};

std::string head_of(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO never stalls the check; only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string head;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::array<char, kSniffBytes> buffer{};
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got > 0) head.assign(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return head;
}

bool is_runnable_type(const gchar* type) {
  for (std::string_view runnable : kRunnableTypes) {
    if (g_content_type_is_a(type, std::string(runnable).c_str())) return true;
  }
  return false;
}

} // namespace

bool runs_when_opened(const std::filesystem::path& path) {
  const std::string extension = ascii_lower(path.extension().string());
  for (std::string_view runnable : kRunnableExtensions) {
    if (extension == runnable) return true;
  }
  struct stat info {};
  // Through links: a link to a program runs the program.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if ((info.st_mode & 0111) != 0) return true;
  const std::string head = head_of(path);
  gboolean uncertain = FALSE;
  std::unique_ptr<gchar, GFreeText> by_name_and_content(g_content_type_guess(
      path.filename().c_str(), reinterpret_cast<const guchar*>(head.data()), head.size(), &uncertain));
  if (by_name_and_content && is_runnable_type(by_name_and_content.get())) return true;
  // The name alone as well: a ".exe" whose first bytes read as something
  // else still goes to the program registered for ".exe".
  std::unique_ptr<gchar, GFreeText> by_name(g_content_type_guess(path.filename().c_str(), nullptr, 0, &uncertain));
  return by_name && is_runnable_type(by_name.get());
}

} // namespace pivra
