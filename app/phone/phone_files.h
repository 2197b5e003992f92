#pragma once
// The file transfers of the phone link in both directions, in one record
// behind one lock that the hub holds. Receiving fills `incoming`, `recent`
// and `opened`; sending registers its SendControl under the transfer id and
// under its card; each registered connection keeps its file queue in
// `file_queues`. Lock order: this lock before the activity store's and
// before a SendControl's own; never the hub's card-target lock inside it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/phone/link_channels.h"

namespace pivra {

// An open file descriptor, closed with its owner.
class OwnedFile {
 public:
  OwnedFile() = default;
  explicit OwnedFile(int fd) : fd_(fd) {}
  OwnedFile(OwnedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept;
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  ~OwnedFile() { close(); }

  int fd() const { return fd_; }
  void close();

 private:
  int fd_ = -1;
};

// One file a phone is sending now. Pieces are written outside the lock
// (a slow disk holds up only the phone whose file it is), so the open file is
// shared with a write in progress; `received` counts the bytes of the pieces
// taken, written or being written.
struct IncomingFile {
  std::shared_ptr<OwnedFile> file;  // the partial file, open for writing; empty while it is being made
  std::string name;               // the cleaned file name
  std::filesystem::path temp_path;
  std::string card_id;            // its progress card
  std::optional<std::string> mime;
  std::uint64_t size = 0;         // as announced
  std::uint64_t received = 0;     // also the offset the next piece must carry
  std::uint64_t last_card_update = 0;
};

struct RecentFile {
  std::string name;
  std::optional<std::string> mime;
};

// What one phone delivered lately, oldest first.
struct RecentFiles {
  std::vector<RecentFile> files;
  std::uint64_t last_at = 0;
  std::uint64_t total_bytes = 0;
};

// One send to one phone, shared by its sending thread, the maps below and
// the phone's cancel handling.
struct SendControl {
  std::atomic<bool> cancel{false};  // once set it stays set

  // The phone's reason code; the first one stored wins.
  void store_reason(std::string reason);
  std::optional<std::string> reason() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> reason_;
};

struct PhoneFiles {
  struct Content {
    std::map<std::pair<std::string, std::string>, IncomingFile> incoming;  // (device id, transfer id)
    std::map<std::string, std::shared_ptr<SendControl>> outgoing_by_id;
    std::map<std::string, std::shared_ptr<SendControl>> outgoing_by_card;
    std::map<std::string, std::shared_ptr<FileQueue>> file_queues;  // by device id
    std::map<std::string, std::filesystem::path> opened;              // recent-files card to its newest file
    std::map<std::string, RecentFiles> recent;                        // by device id
  };

  std::mutex lock;
  Content content;
};

} // namespace pivra
