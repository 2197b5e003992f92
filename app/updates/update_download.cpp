#include "app/updates/update_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

// One byte more than the largest installer, so a body that is too long shows
// as too long instead of as exactly right.
constexpr std::uint64_t kBodyReadLimit = kMaxInstallerBytes + 1;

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

// The partial file, written straight through so that a full disk shows at
// the write that hit it.
class PartialFile {
 public:
  ~PartialFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  Status open(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return Error{errno_text(errno)};
    return {};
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

 private:
  int fd_ = -1;
};

// Reads the body into the partial file; the total read, or the failure.
Result<std::uint64_t> fetch(const std::string& version, const UpdateAsset& asset, const std::filesystem::path& partial,
                            UpdateState& state) {
  Result<std::unique_ptr<HttpClient>> client = state.http();
  if (!client) return client.take_error();
  PartialFile file;
  std::optional<std::string> write_error;
  std::uint64_t total = 0;
  double shown = 0.0;
  HttpRequest request{asset.url};
  request.schemes = HttpSchemes::https_only;
  Result<int, HttpError> fetched = (*client)->get_stream(request, [&](std::string_view piece) {
    if (!file.is_open()) {
      if (Status opened = file.open(partial); !opened) {
        write_error = opened.error().message;
        return false;
      }
    }
    piece = piece.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), kBodyReadLimit - total)));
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
    return total < kBodyReadLimit;
  });
  if (!fetched) return Error{fetched.error().message};
  if (write_error) return Error{*write_error};
  if (Status closed = file.close(); !closed) return closed.take_error();
  return total;
}

Status download(const std::string& version, const UpdateAsset& asset, UpdateState& state) {
  upsert_update_activity(*state.store, update_progress_card(version, 0.0));
  if (asset.size == 0 || asset.size > kMaxInstallerBytes || !is_installer_file_name(asset.name) ||
      !is_https_address(asset.url)) {
    return Error{std::string(kUpdateFileWrong)};
  }
  std::error_code error;
  std::filesystem::create_directories(state.updates_folder, error);
  if (error) return Error{error.message()};
  const std::filesystem::path final_path = state.updates_folder / asset.name;
  const std::filesystem::path partial_path = state.updates_folder / (asset.name + std::string(kPartialSuffix));

  Result<std::uint64_t> total = fetch(version, asset, partial_path, state);
  if (!total) return total.take_error();
  if (*total != asset.size) {
    ::unlink(partial_path.c_str());
    return Error{fmt::format(fmt::runtime(kDownloadIncomplete), *total, asset.size)};
  }
  ::unlink(final_path.c_str());
  if (::rename(partial_path.c_str(), final_path.c_str()) != 0) return Error{errno_text(errno)};
  return {};
}

} // namespace

void run_update_download(const std::string& version, const UpdateAsset& asset, UpdateState& state) {
  Status done = download(version, asset, state);
  // Cleared before the card changes, so that "Try again" works at once.
  state.downloading.store(false);
  if (!done) {
    upsert_update_activity(*state.store, update_failure_card(done.error().message));
    return;
  }
  state.store->remove(kUpdateCardId, RemovalReason::deleted);
  state.launch(state.updates_folder / asset.name);
}

void start_update_download(const std::shared_ptr<UpdateState>& state) {
  std::optional<UpdateInfo> known;
  {
    std::lock_guard lock(state->known_lock);
    known = state->known_update;
  }
  if (!known || !known->asset) return;
  if (state->downloading.exchange(true)) return;
  try {
    std::thread([state, version = known->version, asset = *known->asset] {
      run_update_download(version, asset, *state);
    }).detach();
  } catch (const std::system_error& error) {
    fatal_error(fmt::format("could not start the update download: {}", error.what()));
  }
}

} // namespace pivra
