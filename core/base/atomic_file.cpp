#include "core/base/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/base/os_error.h"

namespace pivra {
namespace {

Error os_error(std::string_view what, const std::filesystem::path& path, int code) {
    return Error{fmt::format("could not {} {}: {}", what, path.string(), os_error_text(code))};
}

// Writes everything, retrying on interruption and short writes.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the rename itself durable; a failure here loses nothing already
// written, so it is not reported.
void sync_folder_of(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
    std::filesystem::path tmp = path;
    tmp.replace_extension(".json.tmp");
    return tmp;
}

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes, bool secret) {
    const std::filesystem::path tmp = temporary_sibling(path);
    const mode_t mode = secret ? 0600 : 0666;
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return os_error("create", tmp, errno);
    // An older temporary file keeps its mode through O_CREAT; a secret must
    // not inherit a readable one.
    if (secret && ::fchmod(fd, 0600) != 0) {
        const int code = errno;
        ::close(fd);
        return os_error("protect", tmp, code);
    }
    if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return os_error("write", tmp, code);
    }
    if (::close(fd) != 0) return os_error("write", tmp, errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return os_error("replace", path, errno);
    sync_folder_of(path);
    return {};
}

} // namespace pivra
