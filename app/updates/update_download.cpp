#include "app/updates/update_download.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/shell/fatal_error.h"
#include "app/updates/update_cards.h"
#include "app/updates/update_version.h"
#include "core/base/result.h"

namespace pivra {
namespace {

bool is_https_address(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != kScheme[i]) return false;
  }
  return true;
}

std::string errno_text(int error) { return std::strerror(error); }

// 16 hex digits from the system's random source, for a name nobody can
// guess ahead; a clock-based name if that source fails.
std::string random_hex() {
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<std::uint64_t>(::getpid()) << 32);
  }
  return fmt::format("{:016x}", value);
}

// The partial file, written straight through so that a full disk shows at
// the write that hit it. It is always a new file of its own: created
// exclusively under a fresh name, never through a link, never one that an
// earlier run left. Unless it was kept, it is removed when it goes.
class PartialFile {
 public:
  ~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  Status open(const std::filesystem::path& folder, const std::string& asset_name) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::filesystem::path path = folder / (asset_name + "." + random_hex() + std::string(kPartialSuffix));
      fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd_ >= 0) {
        path_ = std::move(path);
        return {};
      }
      if (errno != EEXIST) return Error{errno_text(errno)};
    }
    return Error{errno_text(EEXIST)};
  }
  bool is_open() const { return fd_ >= 0; }

  Status write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return Error{errno_text(errno)};
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
  }

  Status close() {
    if (fd_ < 0) return {};
    int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) return Error{errno_text(errno)};
    return {};
  }

  // Renames the closed file to `final_path`; from then on it is no longer removed.
  Status keep_as(const std::filesystem::path& final_path) {
    if (::rename(path_.c_str(), final_path.c_str()) != 0) return Error{errno_text(errno)};
    path_.clear();
    return {};
  }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// Reads the body into `file`; the total read (at most one byte past the
// asset's size), or the failure.
// Whether download `run` has been replaced by a newer one.
bool replaced(UpdateState& state, std::uint64_t run) {
  std::lock_guard lock(state.download_lock);
  return state.download_run != run;
}

std::uint64_t next_run(UpdateState& state) {
  std::lock_guard lock(state.download_lock);
  state.downloading.store(true);
  return ++state.download_run;
}

Result<std::uint64_t> fetch(const std::string& version, const UpdateAsset& asset, const std::filesystem::path& folder,
                            PartialFile& file, UpdateState& state, std::uint64_t run) {
  Result<std::unique_ptr<HttpClient>> client = state.http();
  if (!client) return client.take_error();
  // One byte past the size shows a body that is too long as too long.
  const std::uint64_t read_limit = asset.size + 1;
  std::optional<std::string> write_error;
  std::uint64_t total = 0;
  double shown = 0.0;
  HttpRequest request{asset.url};
  request.schemes = HttpSchemes::https_only;
  request.stall_limit = state.download_stall_limit;
  request.speed_floor = state.download_speed_floor;
  request.expected_length = asset.size;
  request.cancelled = [&state, run] { return replaced(state, run); };
  Result<int, HttpError> fetched = (*client)->get_stream(request, [&](std::string_view piece) {
    if (replaced(state, run)) return false;
    if (!file.is_open()) {
      if (Status opened = file.open(folder, asset.name); !opened) {
        write_error = opened.error().message;
        return false;
      }
    }
    piece = piece.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), read_limit - total)));
    if (Status written = file.write(piece); !written) {
      write_error = written.error().message;
      return false;
    }
    total += piece.size();
    double fraction = std::min(static_cast<double>(total) / static_cast<double>(asset.size), 1.0);
    if (fraction - shown >= kProgressStep) {
      upsert_update_activity(*state.store, update_progress_card(version, fraction));
      shown = fraction;
    }
    return total < read_limit;
  });
  if (!fetched) return Error{fetched.error().message};
  if (write_error) return Error{*write_error};
  if (Status closed = file.close(); !closed) return closed.take_error();
  return total;
}

Status download(const std::string& version, const UpdateAsset& asset, UpdateState& state, std::uint64_t run) {
  upsert_update_activity(*state.store, update_progress_card(version, 0.0));
  if (asset.size == 0 || asset.size > kMaxInstallerBytes || !is_installer_file_name(asset.name) ||
      !is_https_address(asset.url)) {
    return Error{std::string(kUpdateFileWrong)};
  }
  std::error_code error;
  std::filesystem::create_directories(state.updates_folder, error);
  if (error) return Error{error.message()};
  remove_stale_update_partials(state.updates_folder);
  const std::filesystem::path final_path = state.updates_folder / asset.name;

  PartialFile partial;  // removed by its end unless kept
  Result<std::uint64_t> total = fetch(version, asset, state.updates_folder, partial, state, run);
  if (!total) return total.take_error();
  if (*total != asset.size) return Error{fmt::format(fmt::runtime(kDownloadIncomplete), *total, asset.size)};
  if (replaced(state, run)) return Error{"replaced by a newer download"};
  ::unlink(final_path.c_str());
  return partial.keep_as(final_path);
}

} // namespace

void run_update_download(const std::string& version, const UpdateAsset& asset, UpdateState& state,
                         std::optional<std::uint64_t> run) {
  const std::uint64_t mine = run ? *run : next_run(state);
  Status done = download(version, asset, state, mine);
  {
    // A replaced download leaves the card, the flag and the installer to
    // the one that replaced it.
    std::lock_guard lock(state.download_lock);
    if (state.download_run != mine) return;
    state.downloading.store(false);
  }
  if (!done) {
    upsert_update_activity(*state.store, update_failure_card(done.error().message));
    return;
  }
  state.store->remove(kUpdateCardId, RemovalReason::deleted);
  state.launch(state.updates_folder / asset.name);
}

void remove_stale_update_partials(const std::filesystem::path& updates_folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(updates_folder, error), end; !error && entry != end;
       entry.increment(error)) {
    // Links and all: what has our ending in our folder is ours, and unlink
    // removes a link itself, never what it points to.
    if (entry->path().filename().string().ends_with(kPartialSuffix)) ::unlink(entry->path().c_str());
  }
}

void start_update_download(const std::shared_ptr<UpdateState>& state) {
  std::optional<UpdateInfo> known;
  {
    std::lock_guard lock(state->known_lock);
    known = state->known_update;
  }
  if (!known || !known->asset) return;
  const std::uint64_t run = next_run(*state);
  try {
    std::thread([state, version = known->version, asset = *known->asset, run] {
      run_update_download(version, asset, *state, run);
    }).detach();
  } catch (const std::system_error& error) {
    fatal_error(fmt::format("could not start the update download: {}", error.what()));
  }
}

} // namespace pivra
