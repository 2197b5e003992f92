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
#include "core/base/atomic_file.h"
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

// The mode a new file gets from the umask (which can only be read by setting it).
mode_t default_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Through the atomic writer, readable by the owner alone until it has its
// final mode: the old file's, whose text may not be for everyone's eyes.
Status write_whole(const fs::path& path, std::string_view text, mode_t mode) {
    if (Status written = write_file_atomic(path, text, true); !written) return written;
    if (::chmod(path.c_str(), mode) != 0) return Error{system_error_text(errno)};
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
    std::error_code ec;
    if (!target.parent_path().empty()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) return Error{ec.message()};
    }
    // What earlier versions left at their fixed temporary names when cut
    // short (unlink leaves folders alone and never follows a link).
    ::unlink(append_to_path(backup, ".pivra-tmp").c_str());
    ::unlink(append_to_path(target, ".pivra-tmp").c_str());

    // The backup goes through the atomic writer too, so it is whole or not
    // there, never cut short.
    mode_t mode = default_file_mode();
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
        const auto backed_up = [&]() -> Result<void> {
            auto bytes = read_whole_file(target, kAgentSettingsFileLimit);
            if (!bytes) return Error{bytes.error().text()};
            if (Status copied = write_whole(backup, *bytes, mode); !copied) return copied.take_error();
            notify(SettingsWriteStep::backup_placed);
            return {};
        }();
        if (!backed_up) return Error{fmt::format("could not back up {}: {}", path.string(), backed_up.error().message)};
    }

    if (Status written = write_whole(target, render_settings_json(value), mode); !written) {
        return Error{fmt::format("could not write {}: {}", path.string(), written.error().message)};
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
