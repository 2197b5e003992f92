/*
 * Makes the texts and cards that show file transfers with a phone. file_transfer_card builds the
 * plain card, and receiving_card starts from it and adds progress, state and lifetime. The
 * functions keep no state and touch neither the hub nor the disk.
 */
#include "app/phone/file_cards.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "app/phone/phone_cards.h"
#include "core/text/unicode.h"
#include "phone/file_names.h"

namespace pivra {
namespace {

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), text) != words.end();
}

} // namespace

// Reasons are compared exactly, capitals included. "failed", an empty reason and unknown ones get
// the general last line.
std::string transfer_error_text(std::string_view reason, std::string_view device_name) {
  if (reason == "busy") return fmt::format("{} is receiving other files; try again in a moment", device_name);
  if (reason == "too_big") return "It's over 1 GB";
  if (reason == "no_space") return fmt::format("{} is out of space", device_name);
  if (reason == "cancelled") return fmt::format("Stopped on {}", device_name);
  return "Something went wrong; try again";
}

FileKind file_kind(std::string_view name, std::string_view mime) {
  const std::size_t dot = name.rfind('.');
  // Takes what follows the last dot: "photo.jpg.zip" gives "zip" and ".png" gives "png". A name
  // without a dot gives an empty text, which is in none of the lists.
  const std::string extension = ascii_lower(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
  const std::string type = ascii_lower(mime);
  constexpr FileKind kPhoto{"Photo", "builtin:image"};
  constexpr FileKind kVideo{"Video", "builtin:video"};
  constexpr FileKind kAudio{"Audio", "builtin:music"};
  // The checks run kind by kind, so "clip.mp4" sent as "image/jpeg" is a photo: its type decides
  // before the video extensions are reached.
  if (type.starts_with("image/")) return kPhoto;
  if (is_one_of(extension, {"jpg", "jpeg", "png", "gif", "webp", "heic", "heif", "bmp", "avif"})) return kPhoto;
  if (type.starts_with("video/")) return kVideo;
  if (is_one_of(extension, {"mp4", "mov", "mkv", "webm", "3gp", "avi"})) return kVideo;
  if (type.starts_with("audio/")) return kAudio;
  if (is_one_of(extension, {"mp3", "m4a", "aac", "ogg", "opus", "wav", "flac", "amr"})) return kAudio;
  if (type == "application/pdf" || extension == "pdf") return {"PDF", "builtin:download"};
  return {"File", "builtin:download"};
}

ActivityInput file_transfer_card(std::string card_id, std::string_view title, std::string_view subtitle,
                                 std::string_view icon) {
  ActivityInput card;
  card.id = std::move(card_id);
  card.source = std::string(kPhoneSource);
  card.title = clip_card_text(title, 110);
  // An empty subtitle stays unset, so the card has none instead of a blank one.
  if (!subtitle.empty()) card.subtitle = clip_card_text(subtitle, 230);
  card.icon = std::string(icon);
  card.priority = ActivityPriority::normal;
  card.template_ = ActivityTemplate::status;
  return card;
}

ActivityInput receiving_card(std::string card_id, std::string_view device_name, std::string_view name,
                             std::uint64_t size, std::uint64_t received) {
  ActivityInput card = file_transfer_card(
      std::move(card_id), fmt::format("Receiving {}", name),
      fmt::format("from {} \xC2\xB7 {} of {}", device_name, format_file_size(received), format_file_size(size)),
      "builtin:download");
  card.template_ = ActivityTemplate::progress;
  card.state = ActivityState::active;
  // An empty file counts as complete, which also avoids dividing by zero. More bytes than
  // announced, such as 15 of 10, still show 1.0.
  card.progress = size == 0 ? 1.0 : std::min(1.0, static_cast<double>(received) / static_cast<double>(size));
  card.ttl = 120;
  return card;
}

} // namespace pivra
