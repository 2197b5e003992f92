/*
 * Streams local files to phones as start, chunk and end messages, one detached thread per phone.
 * send_files_to_phone checks the paths, builds a SendJob for each phone that has a file queue and
 * starts its thread; send_files_worker runs there and calls send_one for one file after another.
 * The hub's outgoing_by_card and outgoing_by_id maps, used under the hub's files lock, lead to the
 * send's SendControl, which the thread looks at between messages to notice a cancel. SendProgress
 * redraws the card on the way, and the worker replaces or removes that card at the end.
 */
#include "app/phone/file_sender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "app/phone/file_cards.h"
#include "app/phone/phone_cards.h"
#include "core/base/named_thread.h"
#include "core/base64/base64.h"
#include "core/text/unicode.h"
#include "phone/file_names.h"

namespace pivra {
namespace {

constexpr std::uint64_t kCardEveryMs = 400;

struct MimeRow {
  std::string_view extension;
  std::string_view type;
};

// Extensions are in lower case because announced_mime_type lowers the name's extension before
// comparing. The array size must equal the number of rows: a spare row would have an empty
// extension and match names that end in a dot.
constexpr std::array<MimeRow, 33> kMimeTypes{{
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"png", "image/png"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"svg", "image/svg+xml"},
    {"webp", "image/webp"},
    {"heic", "image/heic"},
    {"mp4", "video/mp4"},
    {"mov", "video/quicktime"},
    {"mkv", "video/x-matroska"},
    {"webm", "video/webm"},
    {"mp3", "audio/mpeg"},
    {"m4a", "audio/mp4"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"flac", "audio/flac"},
    {"pdf", "application/pdf"},
    {"md", "text/plain"},
    {"txt", "text/plain"},
    {"log", "text/plain"},
    {"csv", "text/csv"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"json", "application/json"},
    {"zip", "application/zip"},
    {"apk", "application/vnd.android.package-archive"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
}};

// The last component of a path as text; the whole path when it has none.
std::string shown_name(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  // A path such as "/home/a/" has an empty last component, so the whole path stands in. File names
  // may hold arbitrary bytes, hence the UTF-8 cleaning before the text reaches a message.
  return sanitize_utf8(name.empty() ? path.string() : name);
}

// 16 random bytes in URL-safe Base64 (22 characters); none when the
// system gives no random bytes.
std::optional<std::string> random_key(PhoneHub& hub) {
  std::array<std::uint8_t, 16> bytes{};
  if (!hub.random(bytes)) return std::nullopt;
  return encode_base64url(bytes);
}

std::string read_error(std::string_view name, int error) {
  return fmt::format("Couldn't read {}: {}", name, std::strerror(error));
}

// The state of one send's progress card.
struct SendProgress {
  // Both references point at locals of send_files_worker, so this object must not outlive that
  // call.
  const SendJob& job;
  const std::vector<std::string>& names;
  std::uint64_t total = 0;
  std::uint64_t done = 0;  // bytes of the files already sent
  std::size_t index = 0;   // the file in flight
  std::uint64_t last_card = 0;

  void show(std::uint64_t sent_of_current) {
    const std::uint64_t now = job.hub->clock();
    // last_card starts at 0, so the first call draws at once if the clock already reads 400 or
    // more. After a card at 5000, a call at 5399 is skipped and one at 5400 draws.
    if (now - last_card < kCardEveryMs) return;
    last_card = now;
    // A send of empty files has a total of 0 and shows as full instead of dividing by zero. With
    // done at 46080, another 46080 sent of the current file and a total of 184320, the result is
    // 0.5.
    const double progress =
        total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done + sent_of_current) / static_cast<double>(total));
    const bool one = job.files.size() == 1;
    const std::string title = one ? fmt::format("Sending {}", names[0])
                                  : fmt::format("Sending {} files to {}", job.files.size(), job.phone_name);
    // index counts from 0, so the second of three files reads "2 of 3".
    const std::string subtitle = one ? fmt::format("to {}", job.phone_name)
                                     : fmt::format("{} of {} \xC2\xB7 {}", index + 1, job.files.size(), names[index]);
    ActivityInput card = file_transfer_card(job.card_id, title, subtitle, "builtin:upload");
    card.template_ = ActivityTemplate::progress;
    card.state = ActivityState::active;
    card.progress = progress;
    card.actions = std::vector<Action>{make_action("file_cancel", "Cancel", true)};
    card.ttl = 120;
    (void)job.hub->store->upsert(card, false);
  }
};

// A send that went through has no Outcome at all. cancel_step gives cancelled or refused, a queue
// that takes no more messages gives lost, and failed comes with its text already written.
enum class Ending { none, cancelled, refused, lost, failed };

struct Outcome {
  Ending ending = Ending::none;
  std::string text;  // the refusal's reason code, or the failure's text
};

// Keeps the control findable by transfer id for exactly the lifetime of this object, so each way
// out of send_one removes the entry again.
class TransferId {
 public:
  // The map is keyed by id_, because the parameter has already been moved from when the body runs.
  TransferId(PhoneHub& hub, std::string id, const std::shared_ptr<SendControl>& control) : hub_(hub), id_(std::move(id)) {
    std::lock_guard lock(hub_.files->lock);
    hub_.files->content.outgoing_by_id[id_] = control;
  }
  ~TransferId() {
    std::lock_guard lock(hub_.files->lock);
    hub_.files->content.outgoing_by_id.erase(id_);
  }
  // A copy would erase the entry in its destructor while the first object still relies on it.
  TransferId(const TransferId&) = delete;
  TransferId& operator=(const TransferId&) = delete;
  const std::string& id() const { return id_; }

 private:
  PhoneHub& hub_;
  std::string id_;
};

// False means the queue did not take the message; during a running send the callers turn that into
// Ending::lost.
bool send_piece(const SendJob& job, DesktopMessage message) { return job.queue->send(std::move(message)); }

Outcome cancel_step(const SendJob& job, const std::string& id) {
  // A stored reason means the phone itself ended the transfer, so it gets no answer. Without one
  // the cancel came from this side, and the phone has to be told.
  if (std::optional<std::string> reason = job.control->reason()) return {Ending::refused, *reason};
  (void)send_piece(job, DesktopMessage{DesktopMessage::FileCancel{id, "cancelled"}});
  return {Ending::cancelled, {}};
}

// Reads until the buffer is full or the file ends; the count, or the error.
Result<std::size_t, int> fill(int fd, std::vector<std::uint8_t>& buffer) {
  // read may return fewer bytes than asked for, so the loop goes on until the buffer is full. A
  // count below the buffer size therefore means the file ended, and 0 means it was already at its
  // end.
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
    // A signal interrupted the read before any data came; trying again loses nothing.
    if (got < 0 && errno == EINTR) continue;
    // The type picks the side of the Result: errno is an int and becomes the error, while filled
    // is a size_t and becomes the count.
    if (got < 0) return errno;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

// Sends one file whole; nothing when it went, else how the send ends.
std::optional<Outcome> send_one(const SendJob& job, SendProgress& progress, std::vector<std::uint8_t>& buffer) {
  const FileToSend& file = job.files[progress.index];
  const std::string& name = progress.names[progress.index];
  std::optional<std::string> key = random_key(*job.hub);
  if (!key) return Outcome{Ending::failed, std::string(kCouldNotStartSending)};
  // Registered before FileStart goes out, so a cancel from the phone finds the control as soon as
  // the phone can know the id.
  TransferId transfer(*job.hub, *key, job.control);
  const std::string& id = transfer.id();

  // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer, and O_CLOEXEC keeps
  // the descriptor out of programs started meanwhile.
  const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // The phone has heard nothing of this file yet, so no FileCancel is due here, unlike in the
  // failures after FileStart.
  if (fd < 0) return Outcome{Ending::failed, read_error(name, errno)};
  OwnedFile owned(fd);

  std::optional<std::string> mime;
  if (auto type = announced_mime_type(name)) mime = std::string(*type);
  // The announced size is the one stat gave before the thread started; the loop below holds the
  // file to it.
  if (!send_piece(job, DesktopMessage{DesktopMessage::FileStart{id, name, file.size, mime}}))
    return Outcome{Ending::lost, {}};
  progress.show(0);
  if (job.control->cancel) return cancel_step(job, id);

  std::uint64_t sent = 0;
  for (;;) {
    Result<std::size_t, int> read = fill(fd, buffer);
    if (!read) {
      (void)send_piece(job, DesktopMessage{DesktopMessage::FileCancel{id, "failed"}});
      return Outcome{Ending::failed, read_error(name, read.error())};
    }
    const std::size_t n = *read;
    const std::uint64_t after = sent + n;
    // With an announced size of 100 and 60 bytes sent, a read of 50 makes 110 and fails because
    // the file grew, while a read of 0 fails because it shrank. Checking before the chunk is sent
    // keeps excess bytes from reaching the phone.
    if (after > file.size || (n == 0 && sent != file.size)) {
      (void)send_piece(job, DesktopMessage{DesktopMessage::FileCancel{id, "failed"}});
      return Outcome{Ending::failed, fmt::format("{} changed while it was being sent", name)};
    }
    // The end is seen by one more read that returns 0, so an empty file goes from FileStart
    // straight to FileEnd.
    if (n == 0) {
      if (!send_piece(job, DesktopMessage{DesktopMessage::FileEnd{id}})) return Outcome{Ending::lost, {}};
      return std::nullopt;
    }
    // Just the first n bytes belong to this piece; the rest of the buffer may still hold an
    // earlier one.
    std::string data = encode_base64url(std::span<const std::uint8_t>(buffer.data(), n));
    // The offset is where the piece begins: a file of 46081 bytes goes out as 46080 bytes at 0 and
    // 1 byte at 46080.
    if (!send_piece(job, DesktopMessage{DesktopMessage::FileChunk{id, sent, std::move(data)}}))
      return Outcome{Ending::lost, {}};
    progress.show(after);
    sent = after;
    // Also checked after the last chunk, so a cancel noticed there still prevents the FileEnd.
    if (job.control->cancel) return cancel_step(job, id);
  }
}

} // namespace

std::optional<std::string_view> announced_mime_type(std::string_view name) {
  // The last dot counts: "a.tar.gz" is looked up as "gz" and finds no row. A dot at the very end
  // leaves an empty extension, which finds none either.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string extension = ascii_lower(name.substr(dot + 1));
  for (const MimeRow& row : kMimeTypes)
    if (row.extension == extension) return row.type;
  return std::nullopt;
}

Result<std::vector<std::string>> send_files_to_phone(const std::shared_ptr<PhoneHub>& hub,
                                                     const std::vector<std::filesystem::path>& paths) {
  std::vector<FileToSend> files;
  for (const std::filesystem::path& path : paths) {
    const std::string name = shown_name(path);
    struct stat info {};
    // The first path that fails refuses the whole request, before any phone is looked up.
    if (::stat(path.c_str(), &info) != 0) return Error{fmt::format("{} is gone or was moved.", name)};
    if (S_ISDIR(info.st_mode)) return Error{fmt::format("{} is a folder. Send the files inside it, or zip it first.", name)};
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > kLargestPhoneFile) return Error{fmt::format("{} is over 1 GB, the most the phone takes.", name)};
    files.push_back({path, size});
  }

  std::vector<std::pair<std::string, std::string>> phones = phones_with_feature(*hub, "files");
  // A ready session here belongs to a phone that does not offer "files", which calls for an update
  // rather than a connection.
  if (phones.empty()) {
    bool any_ready = false;
    for (const auto& [id, session] : *hub->sessions.lock()) any_ready = any_ready || session.ready;
    return Error{std::string(any_ready ? "Update Pivra on the phone to send it files." : kNoPhoneConnected)};
  }

  // Every key is drawn before any thread starts, so that a failed draw
  // starts nothing.
  std::vector<SendJob> jobs;
  for (auto& [device_id, phone_name] : phones) {
    std::shared_ptr<FileQueue> queue;
    {
      std::lock_guard lock(hub->files->lock);
      auto& queues = hub->files->content.file_queues;
      if (auto found = queues.find(device_id); found != queues.end()) queue = found->second;
    }
    // A phone without a file queue is passed over. If that happens to all of them, started stays
    // empty and the call ends in an error.
    if (!queue) continue;
    std::optional<std::string> key = random_key(*hub);
    if (!key) return Error{std::string(kCouldNotStartSending)};
    // The random key in the card id gives two sends to the same phone separate cards.
    jobs.push_back(SendJob{files, phone_name, phone_activity_id("file-out", device_id, *key), std::move(queue),
                           std::make_shared<SendControl>(), hub});
  }

  std::vector<std::string> started;
  for (SendJob& job : jobs) {
    {
      // Must come before the thread starts: a short send could otherwise erase its entry before it
      // was added, and the entry would stay behind.
      std::lock_guard lock(hub->files->lock);
      hub->files->content.outgoing_by_card[job.card_id] = job.control;
    }
    // Copied because job is moved into the thread's function, while both strings are needed after
    // the start succeeds or fails.
    std::string phone_name = job.phone_name;
    std::string card_id = job.card_id;
    if (start_detached_thread("pivra-phone-send", [job = std::move(job)]() mutable { send_files_worker(std::move(job)); })) {
      started.push_back(std::move(phone_name));
    } else {
      std::lock_guard lock(hub->files->lock);
      hub->files->content.outgoing_by_card.erase(card_id);
    }
  }
  if (started.empty()) return Error{std::string(kNoPhoneConnected)};
  return started;
}

void send_files_worker(SendJob job) {
  std::vector<std::string> names;
  std::uint64_t total = 0;
  for (const FileToSend& file : job.files) {
    // names runs parallel to job.files, so one index serves both.
    names.push_back(sanitize_file_name(file.path.filename().string()));
    total += file.size;
  }
  SendProgress progress{job, names, total};
  std::vector<std::uint8_t> buffer(kFilePieceBytes);
  std::optional<Outcome> outcome;
  // On a break the index stays at the file that did not go through, which makes it the number of
  // files sent whole.
  for (; progress.index < job.files.size(); ++progress.index) {
    outcome = send_one(job, progress, buffer);
    if (outcome) break;
    progress.done += job.files[progress.index].size;
  }
  {
    std::lock_guard lock(job.hub->files->lock);
    job.hub->files->content.outgoing_by_card.erase(job.card_id);
  }

  ActivityStore& store = *job.hub->store;
  const std::size_t sent = progress.index;
  if (!outcome) {
    (void)store.upsert(sent_files_card(job.card_id, job.phone_name, names, sent, std::nullopt), false);
    return;
  }
  switch (outcome->ending) {
    case Ending::cancelled:
      store.remove(job.card_id, RemovalReason::dismissed);
      return;
    // The text holds the phone's reason code here and is turned into a sentence for the card.
    case Ending::refused:
      outcome->text = transfer_error_text(outcome->text, job.phone_name);
      break;
    case Ending::lost:
      outcome->text = fmt::format("Lost the connection to {}", job.phone_name);
      break;
    case Ending::none:
    case Ending::failed:
      break;
  }
  (void)store.upsert(sent_files_card(job.card_id, job.phone_name, names, sent, outcome->text), false);
}

ActivityInput sent_files_card(std::string card_id, std::string_view phone_name, const std::vector<std::string>& names,
                              std::size_t sent, const std::optional<std::string>& failure) {
  const std::size_t count = names.size();
  const std::string what = count == 1 ? names[0] : fmt::format("{} files", count);
  if (!failure) {
    ActivityInput card = file_transfer_card(std::move(card_id), fmt::format("Sent {} to {}", what, phone_name),
                                            fmt::format("In Download/Pivra on {}", phone_name), "builtin:check");
    card.state = ActivityState::success;
    card.ttl = 8;
    return card;
  }
  // A single file that fails leaves sent at 0, so the first form, with its plural, appears for two
  // or more files.
  const std::string title = sent > 0 ? fmt::format("Sent {} of {} files to {}", sent, count, phone_name)
                                     : fmt::format("{} wasn't sent", what);
  ActivityInput card = file_transfer_card(std::move(card_id), title, *failure, "builtin:phone");
  card.state = ActivityState::warning;
  card.ttl = 15;
  return card;
}

} // namespace pivra
