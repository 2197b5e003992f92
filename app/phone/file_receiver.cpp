/*
 * Receives files that a phone sends in pieces. A start reserves an entry under the phone's and the
 * transfer's id and opens a partial file; pieces are appended to it in order; an end flushes it
 * and moves it to its final name; a cancel or a failure deletes it. The entries are shared by all
 * connections and guarded by hub.files->lock, and whoever takes an entry out of the table has to
 * finish or delete its file. Pieces are written without that lock, so code that takes it again
 * must look its entry up anew.
 */
#include "app/phone/file_receiver.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/phone/file_cards.h"
#include "app/phone/phone_cards.h"
#include "app/phone/received_file_paths.h"
#include "core/base64/base64.h"
#include "core/text/unicode.h"
#include "phone/file_names.h"

namespace pivra {
namespace {

// The least time between two updates of one file's progress card, so that a fast transfer does not
// redraw it with each piece.
constexpr std::uint64_t kCardEveryMs = 400;
// Base64 text of more than this many characters decodes to more than a piece.
constexpr std::size_t kLargestPieceText = kLargestPiece / 3 * 4;
constexpr std::string_view kCouldNotSave = "Couldn't save a file from the phone";

using Key = std::pair<std::string, std::string>;

void log_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

// The id becomes part of the partial file's name, so a slash, a dot or an overlong text must not
// get through.
bool valid_transfer_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Errors are ignored because the file may already be gone. An entry that is still a bare
// reservation has an empty path, and nothing is removed for it.
void delete_partial(IncomingFile& file) {
  file.file.reset();
  std::error_code ignored;
  std::filesystem::remove(file.temp_path, ignored);
}

// Uses the id of the progress card, so the warning takes that card's place.
void show_not_arrived(PhoneHub& hub, const IncomingFile& file, std::string_view text) {
  ActivityInput card = file_transfer_card(file.card_id, fmt::format("{} didn't arrive", file.name), text, "builtin:phone");
  card.state = ActivityState::warning;
  card.ttl = 15;
  (void)hub.store->upsert(card, false);
}

// Finding and erasing happen under one lock, so when an end, a cancel and a lost connection meet,
// one of them gets the file and the others get nothing.
std::optional<IncomingFile> take_incoming(PhoneHub& hub, const Key& key) {
  std::lock_guard lock(hub.files->lock);
  auto& incoming = hub.files->content.incoming;
  auto found = incoming.find(key);
  if (found == incoming.end()) return std::nullopt;
  IncomingFile taken = std::move(found->second);
  incoming.erase(found);
  return taken;
}

// Why a start is not taken; nothing when it is reserved under its key.
enum class StartCheck { reserved, repeated, busy };

// Enters an empty IncomingFile before anything is opened. The entry holds the id against a second
// start and against remove_stale_partial_files while start_file works without the lock.
StartCheck reserve_start(PhoneHub& hub, const Key& key) {
  std::lock_guard lock(hub.files->lock);
  auto& incoming = hub.files->content.incoming;
  if (incoming.contains(key)) return StartCheck::repeated;
  std::size_t of_phone = 0;
  for (const auto& [other, file] : incoming) {
    if (other.first == key.first) ++of_phone;
    // Each phone's transfer has its own partial file, named by the id alone.
    else if (other.second == key.second) return StartCheck::busy;
  }
  if (of_phone >= kFilesAtOnce) return StartCheck::busy;
  incoming.emplace(key, IncomingFile{});
  return StartCheck::reserved;
}

// Erases the entry only while it has no file, so a transfer that is already running under the same
// key is left alone.
void drop_reservation(PhoneHub& hub, const Key& key) {
  std::lock_guard lock(hub.files->lock);
  auto& incoming = hub.files->content.incoming;
  if (auto found = incoming.find(key); found != incoming.end() && !found->second.file) incoming.erase(found);
}

void start_file(PhoneHub& hub, const std::string& device_id, const std::string& device_name,
                const PhoneMessage::FileStart& start) {
  // Dropped without an answer, since there is no usable id to answer with.
  if (!valid_transfer_id(start.id)) return;
  const std::string name = unlike_partial_file(sanitize_file_name(start.name));
  // Checked before the reservation, so there is nothing to undo. A file of exactly the largest
  // size is still accepted.
  if (start.size > kLargestReceivedFile) {
    send_file_cancel(hub, device_id, start.id, "too_big");
    show_phone_note(hub, fmt::format("{} is too big", name), "Files from the phone can be up to 1 GB.");
    return;
  }
  const Key key{device_id, start.id};
  switch (reserve_start(hub, key)) {
    case StartCheck::repeated:
      // This ends the first transfer as well: its entry is taken out, its partial file deleted and
      // its card turned into a warning.
      abort_incoming_file(hub, device_id, start.id, "failed", "It was sent twice");
      return;
    case StartCheck::busy:
      send_file_cancel(hub, device_id, start.id, "busy");
      return;
    case StartCheck::reserved:
      break;
  }
  std::optional<std::filesystem::path> folder = hub.downloads ? hub.downloads() : std::nullopt;
  if (!folder) {
    // Each failure after the reservation has to give it back, or it would go on counting towards
    // kFilesAtOnce.
    drop_reservation(hub, key);
    send_file_cancel(hub, device_id, start.id, "failed");
    show_phone_note(hub, kCouldNotSave, "Pivra can't find your Downloads folder.");
    return;
  }
  const std::filesystem::path partial = partial_file_path(*folder, start.id);
  std::error_code made;
  std::filesystem::create_directories(*folder, made);
  // A folder that could not be made is turned into the same kind of error as a failed open, so
  // both are handled once below.
  Result<OwnedFile> opened = made ? Result<OwnedFile>(Error{made.message()}) : open_partial_file(partial);
  if (!opened) {
    drop_reservation(hub, key);
    log_line(fmt::format("[pivra] could not save a file from the phone: {}", opened.error().message));
    send_file_cancel(hub, device_id, start.id, "failed");
    show_phone_note(hub, kCouldNotSave, opened.error().message);
    return;
  }
  const std::string card_id = phone_activity_id("file-in", device_id, start.id);
  const std::uint64_t now = hub.clock();
  (void)hub.store->upsert(receiving_card(card_id, device_name, name, start.size, 0), false);
  std::lock_guard lock(hub.files->lock);
  auto& incoming = hub.files->content.incoming;
  // Looked up again because the lock was free while the file was being opened.
  auto reserved = incoming.find(key);
  if (reserved == incoming.end()) {
    // The connection was replaced meanwhile and its transfers abandoned.
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return;
  }
  // From here on take_chunk accepts pieces, as it refuses entries without a file.
  reserved->second = IncomingFile{std::make_shared<OwnedFile>(std::move(opened).value()), name, partial, card_id,
                                  start.mime, start.size, 0, now};
}

// Writes the whole piece at `offset`; the error number of a failed write.
int write_piece(const OwnedFile& file, const std::vector<std::uint8_t>& piece, std::uint64_t offset) {
  // pwrite may take less than it is given. If 40000 of 65536 bytes were written, the next turn
  // writes the remaining 25536 at offset + 40000.
  std::size_t written = 0;
  while (written < piece.size()) {
    const ssize_t n = ::pwrite(file.fd(), piece.data() + written, piece.size() - written,
                               static_cast<off_t>(offset + written));
    // A call interrupted by a signal wrote nothing and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

void take_chunk(PhoneHub& hub, const std::string& device_id, const std::string& device_name,
                const PhoneMessage::FileChunk& chunk) {
  const Key key{device_id, chunk.id};
  std::optional<std::vector<std::uint8_t>> piece;
  // Decoded before the lock is taken. Text that is too long or not valid leaves `piece` empty,
  // which counts as damage once the transfer is found.
  if (chunk.data.size() <= kLargestPieceText) piece = decode_base64url(chunk.data);
  std::shared_ptr<OwnedFile> file;
  std::uint64_t offset = 0;
  std::string failure;
  {
    std::lock_guard lock(hub.files->lock);
    auto& incoming = hub.files->content.incoming;
    auto found = incoming.find(key);
    // An entry without a file is a start still being made, so a piece for it is refused but the
    // reservation stays.
    if (found == incoming.end() || !found->second.file) {
      failure = "not arriving";
    } else {
      IncomingFile& entry = found->second;
      if (!piece || piece->size() > kLargestPiece) {
        failure = "A damaged piece arrived";
      } else if (chunk.offset != entry.received) {
        failure = "Pieces arrived out of order";
      } else if (piece->size() > entry.size - entry.received) {
        // `received` does not pass `size`, so the subtraction cannot wrap. With 90 of 100 bytes
        // taken, a piece of 20 is more than the 10 left and is refused.
        failure = "More arrived than the phone announced";
      } else {
        // Taken before it is written, so that a second piece for the same
        // place, from another connection of the phone, is out of order.
        offset = entry.received;
        entry.received += piece->size();
        // This shared pointer keeps the file open during the write below, even if another thread
        // takes the entry out meanwhile.
        file = entry.file;
      }
    }
  }
  if (failure == "not arriving") {
    send_file_cancel(hub, device_id, chunk.id, "failed");
    return;
  }
  if (!failure.empty()) {
    // Called after the lock is released, because abort_incoming_file takes the same lock.
    abort_incoming_file(hub, device_id, chunk.id, "failed", failure);
    return;
  }
  if (const int error = write_piece(*file, *piece, offset); error != 0) {
    // A full disk has its own reason code, so that the phone can tell it from other failures.
    if (is_out_of_space(error)) {
      abort_incoming_file(hub, device_id, chunk.id, "no_space", "This PC is out of space");
    } else {
      abort_incoming_file(hub, device_id, chunk.id, "failed", std::strerror(error));
    }
    return;
  }
  std::optional<ActivityInput> card;
  {
    const std::uint64_t now = hub.clock();
    std::lock_guard lock(hub.files->lock);
    auto& incoming = hub.files->content.incoming;
    auto found = incoming.find(key);
    // During the write the transfer may have ended, or another may have begun under the same id.
    // In both cases the card is no longer this piece's to update.
    if (found == incoming.end() || found->second.file != file) return;
    IncomingFile& entry = found->second;
    // After an update at 1000, a piece at 1399 changes no card and one at 1400 does.
    if (now - entry.last_card_update < kCardEveryMs) return;
    entry.last_card_update = now;
    card = receiving_card(entry.card_id, device_name, entry.name, entry.size, entry.received);
  }
  (void)hub.store->upsert(*card, false);
}

// Needs at least one file, as it reads the last one. Two photos give "2 photos from Pixel", a
// photo and a video "2 files from Pixel".
std::string recent_title(const std::vector<RecentFile>& files, std::string_view device_name) {
  const FileKind newest = file_kind(files.back().name, files.back().mime.value_or(""));
  if (files.size() == 1) return fmt::format("{} from {}", newest.label, device_name);
  // These labels would give "audios" and "pdfs" with the added s, so such groups get the general
  // title.
  bool alike = newest.label != "Audio" && newest.label != "PDF";
  for (const RecentFile& file : files) alike = alike && file_kind(file.name, file.mime.value_or("")).label == newest.label;
  if (alike) return fmt::format("{} {}s from {}", files.size(), ascii_lower(newest.label), device_name);
  return fmt::format("{} files from {}", files.size(), device_name);
}

void save_file(PhoneHub& hub, const std::string& device_id, const std::string& device_name, const IncomingFile& file,
               const std::filesystem::path& final_path) {
  // The progress card goes away because the finished file is shown on the phone's shared card of
  // recent files.
  hub.store->remove(file.card_id, RemovalReason::deleted);
  const std::string recent_id = phone_activity_id("file-got", device_id, "recent");
  // Taken from the final path, since the move may have had to choose another name than the
  // phone's.
  std::string shown = sanitize_utf8(final_path.filename().string());
  if (shown.empty()) shown = file.name;

  ActivityInput card;
  {
    const std::uint64_t now = hub.clock();
    std::lock_guard lock(hub.files->lock);
    RecentFiles& recent = hub.files->content.recent[device_id];
    // A clock that was set back counts as no time passed; the unsigned subtraction would otherwise
    // wrap to a huge value.
    const std::uint64_t since = now >= recent.last_at ? now - recent.last_at : 0;
    // A new group starts after a pause longer than the window, or when the card is no longer in
    // the store, so files from a card that is gone do not come back.
    if (since > kRecentWindowMs || !hub.store->get(recent_id)) {
      recent.files.clear();
      recent.total_bytes = 0;
    }
    // Moved on with each file, so the window is measured from the latest one and a long series
    // stays together.
    recent.last_at = now;
    recent.files.push_back({shown, file.mime});
    recent.total_bytes += file.size;

    std::vector<std::string> names;
    // Walks backwards to name the newest file first, so that clipping a long list cuts off the
    // oldest names.
    for (auto at = recent.files.rbegin(); at != recent.files.rend(); ++at) names.push_back(at->name);
    const FileKind newest = file_kind(recent.files.back().name, recent.files.back().mime.value_or(""));
    card = file_transfer_card(recent_id, recent_title(recent.files, device_name),
                              fmt::format("{} \xC2\xB7 {} \xC2\xB7 in Downloads", fmt::join(names, ", "),
                                          format_file_size(recent.total_bytes)),
                              newest.icon);
    std::vector<Action> buttons;
    // Opening is offered for a single file only, while showing the folder makes sense for a group
    // too.
    if (recent.files.size() == 1) buttons.push_back(make_action("file_open", "Open", true));
    buttons.push_back(make_action("file_show", "Show in folder", true));
    card.actions = std::move(buttons);
    // The group shares one card id, so this always holds the path of the newest file.
    hub.files->content.opened[recent_id] = final_path;
  }
  card.state = ActivityState::success;
  card.ttl = 30;
  if (hub.store->upsert(card, false)) hub.targets.lock()->insert_or_assign(recent_id, PhoneTarget{device_id, "file", std::nullopt});
  if (std::optional<FileSavedHook> saved = hub.file_saved_hook.get()) (*saved)(final_path);
}

void end_file(PhoneHub& hub, const std::string& device_id, const std::string& device_name,
              const PhoneMessage::FileEnd& end) {
  // Taken out at once, so a late piece or a cancel no longer finds the transfer.
  std::optional<IncomingFile> file = take_incoming(hub, {device_id, end.id});
  // When this took a bare reservation, start_file finds it missing afterwards and removes the
  // partial file itself.
  if (!file || !file->file) return;
  // Flushed while the file is still open. The error number is kept right away, because later calls
  // may change errno.
  const int flushed = ::fsync(file->file->fd()) == 0 ? 0 : errno;
  file->file.reset();
  std::string failure;
  // Starts as an error and is replaced only if the file is complete and flushed, so the path is
  // read after a successful move alone.
  Result<std::filesystem::path> moved = Error{};
  if (file->received != file->size) {
    failure = "Part of it is missing";
  } else if (flushed != 0) {
    failure = std::strerror(flushed);
  } else {
    moved = move_to_free_name(file->temp_path, file->name, hub.clock());
    if (!moved) failure = moved.error().message;
  }
  if (!failure.empty()) {
    delete_partial(*file);
    send_file_cancel(hub, device_id, end.id, "failed");
    show_not_arrived(hub, *file, failure);
    return;
  }
  save_file(hub, device_id, device_name, *file, *moved);
}

void cancel_file(PhoneHub& hub, const std::string& device_id, const std::string& device_name,
                 const PhoneMessage::FileCancel& cancel) {
  // The same message serves both directions: a file being received is tried first, then one being
  // sent to the phone.
  if (std::optional<IncomingFile> file = take_incoming(hub, {device_id, cancel.id})) {
    delete_partial(*file);
    if (file->card_id.empty()) return;  // a start still being made
    // Someone stopped it on purpose, so the card just disappears; other reasons leave a warning
    // with their text.
    if (cancel.reason == "cancelled") {
      hub.store->remove(file->card_id, RemovalReason::deleted);
    } else {
      show_not_arrived(hub, *file, transfer_error_text(cancel.reason, device_name));
    }
    return;
  }
  std::lock_guard lock(hub.files->lock);
  auto& outgoing = hub.files->content.outgoing_by_id;
  if (auto found = outgoing.find(cancel.id); found != outgoing.end()) {
    // Stored before the flag is set, so that a sender that sees `cancel` finds the reason in
    // place.
    found->second->store_reason(cancel.reason);
    found->second->cancel = true;
  }
}

} // namespace

// True means that the message was about a file and has been dealt with, even if the transfer
// failed. False leaves it untouched for the caller.
bool receive_phone_file(PhoneHub& hub, const std::string& device_id, const std::string& device_name,
                        const PhoneMessage& message) {
  if (const auto* start = std::get_if<PhoneMessage::FileStart>(&message.value)) {
    start_file(hub, device_id, device_name, *start);
  } else if (const auto* chunk = std::get_if<PhoneMessage::FileChunk>(&message.value)) {
    take_chunk(hub, device_id, device_name, *chunk);
  } else if (const auto* end = std::get_if<PhoneMessage::FileEnd>(&message.value)) {
    end_file(hub, device_id, device_name, *end);
  } else if (const auto* cancel = std::get_if<PhoneMessage::FileCancel>(&message.value)) {
    cancel_file(hub, device_id, device_name, *cancel);
  } else {
    return false;
  }
  return true;
}

void abort_incoming_file(PhoneHub& hub, const std::string& device_id, const std::string& transfer_id,
                         std::string_view reason, std::string_view text) {
  std::optional<IncomingFile> file = take_incoming(hub, {device_id, transfer_id});
  // Sent even when no entry was found, so that the phone stops sending a transfer this side does
  // not have.
  send_file_cancel(hub, device_id, transfer_id, reason);
  if (!file) return;
  delete_partial(*file);
  if (!file->card_id.empty()) show_not_arrived(hub, *file, text);
}

// The result is dropped on purpose: the transfer ends on this side whether or not the message
// could be queued.
void send_file_cancel(PhoneHub& hub, const std::string& device_id, const std::string& transfer_id,
                      std::string_view reason) {
  (void)queue_to_phone(hub, device_id, DesktopMessage{DesktopMessage::FileCancel{transfer_id, std::string(reason)}});
}

// The caller has already taken these files out of the table, so the files lock is not needed here.
void abandon_incoming_files(PhoneHub& hub, const std::string& device_id, std::vector<IncomingFile> files) {
  if (files.empty()) return;
  std::string phone = "the phone";
  {
    auto sessions = hub.sessions.lock();
    // tear_down_connection keeps the session and only marks it as not ready, so the phone's name
    // can normally still be found.
    if (auto session = sessions->find(device_id); session != sessions->end()) phone = session->second.name;
  }
  const std::string text = fmt::format("Lost the connection to {}", phone);
  for (IncomingFile& file : files) {
    delete_partial(file);
    if (!file.card_id.empty()) show_not_arrived(hub, file, text);
  }
}

void remove_stale_partial_files(PhoneHub& hub) {
  std::optional<std::filesystem::path> folder = hub.downloads ? hub.downloads() : std::nullopt;
  if (!folder) return;
  std::error_code error;
  std::filesystem::directory_iterator entries(*folder, error);
  if (error) return;
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return;
    const std::string name = it->path().filename().string();
    std::optional<std::string> id = partial_file_transfer_id(name);
    // Applies the rule start_file uses for ids, so files whose names could not come from a
    // transfer stay.
    if (!id || !valid_transfer_id(*id)) continue;
    // Held while removing: a transfer that starts now reserves its id
    // first, and opens its file only after.
    std::lock_guard lock(hub.files->lock);
    const auto& incoming = hub.files->content.incoming;
    // The phone is left out of the comparison because a partial file's name holds the transfer id
    // alone.
    const bool owned =
        std::any_of(incoming.begin(), incoming.end(), [&](const auto& held) { return held.first.second == *id; });
    if (owned) continue;
    std::error_code kind_error;
    // Looks at the entry itself and does not follow a link. Removing a link leaves its target in
    // place, and directories are not touched.
    const std::filesystem::file_status status = it->symlink_status(kind_error);
    if (kind_error) continue;
    if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

} // namespace pivra
