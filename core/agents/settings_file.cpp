#include "core/agents/settings_file.h"
#include "core/base/file_limits.h"
#include "core/base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "core/agents/hook_record.h"
#include "core/json/json_number_text.h"
#include "core/json/json_parser.h"
#include "core/text/unicode.h"

namespace fs = std::filesystem;

namespace pivra {
namespace {

std::string system_error_text(int error) { return std::generic_category().message(error); }

SettingsWriteObserver write_observer = nullptr;

void notify(SettingsWriteStep step) {
    if (write_observer != nullptr) write_observer(step);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Follows symbolic links so the file they point at is replaced, not the link.
fs::path write_target(const fs::path& path) {
    fs::path target = path;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// Writes the temporary file with the old file's permission bits and flushes it
// to disk, so the rename never exposes a file with missing content.
Result<void> write_temporary(const fs::path& temporary, std::string_view text,
                                          std::optional<mode_t> mode) {
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Error{system_error_text(errno)};
    const bool ok = (!mode || ::fchmod(fd, *mode) == 0) && write_all(fd, text) && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 && ok) return Error{system_error_text(errno)};
    if (!ok) return Error{system_error_text(error)};
    return {};
}

} // namespace

Result<nlohmann::ordered_json> read_settings_json(const fs::path& path) {
    auto text = read_whole_file(path, kAgentSettingsFileLimit);
    if (!text) {
        if (text.error().kind == FileReadError::Kind::missing) return nlohmann::ordered_json::object();
        return Error{fmt::format("could not read {}: {}", path.string(), text.error().text())};
    }
    if (!is_valid_utf8(*text)) {
        return Error{fmt::format("could not read {}: {}", path.string(), "stream did not contain valid UTF-8")};
    }
    if (is_blank(*text)) return nlohmann::ordered_json::object();
    const std::string_view source = strip_byte_order_marks(*text);
    auto document = parse_json(source);
    if (!document) {
        return Error{fmt::format(
            "{} is not valid JSON ({}); fix it first (comments are not supported), nothing was changed", path.string(),
            document.error().text())};
    }
    return to_ordered_json_keeping_numbers(*document, source);
}

std::string render_settings_json(const nlohmann::ordered_json& value) { return dump_keeping_numbers(value) + "\n"; }

Result<void> write_settings_json(const fs::path& path, const nlohmann::ordered_json& value) {
    const fs::path target = write_target(path);
    const fs::path backup = append_to_path(path, ".pivra-backup");
    const fs::path backup_temporary = append_to_path(backup, ".pivra-tmp");
    const fs::path temporary = append_to_path(target, ".pivra-tmp");
    std::error_code ec;
    if (!target.parent_path().empty()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return Error{ec.message()};
    }
    // What a write that was cut short left behind (unlink leaves folders alone).
    ::unlink(backup_temporary.c_str());
    ::unlink(temporary.c_str());

    // The backup goes through a temporary file and a rename too, so it is
    // whole or not there, never cut short.
    std::optional<mode_t> mode;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
        const auto backed_up = [&]() -> Result<void> {
            auto bytes = read_whole_file(target, kAgentSettingsFileLimit);
            if (!bytes) return Error{bytes.error().text()};
            if (auto copied = write_temporary(backup_temporary, *bytes, mode); !copied) return copied;
            notify(SettingsWriteStep::backup_written);
            if (::rename(backup_temporary.c_str(), backup.c_str()) != 0) return Error{system_error_text(errno)};
            notify(SettingsWriteStep::backup_placed);
            return {};
        }();
        if (!backed_up) return Error{fmt::format("could not back up {}: {}", path.string(), backed_up.error().message)};
    }

    if (auto written = write_temporary(temporary, render_settings_json(value), mode); !written) {
        return written.take_error();
    }
    notify(SettingsWriteStep::file_written);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return Error{fmt::format("could not write {}: {}", path.string(), system_error_text(errno))};
    }
    notify(SettingsWriteStep::file_placed);
    return {};
}

void set_settings_write_observer(SettingsWriteObserver observer) { write_observer = observer; }

fs::path append_to_path(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    out += std::string(suffix);
    return out;
}

} // namespace pivra
