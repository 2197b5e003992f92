#pragma once
// Texts and cards of file transfers with a phone, both directions.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/activity/activity.h"

namespace pivra {

// The user's line for a reason code a phone sent with `file_cancel`.
std::string transfer_error_text(std::string_view reason, std::string_view device_name);

struct FileKind {
  std::string_view label;  // "Photo", "Video", "Audio", "PDF", "File"
  std::string_view icon;
  bool operator==(const FileKind&) const = default;
};

// What a received file is, from its MIME type first, then its extension.
FileKind file_kind(std::string_view name, std::string_view mime);

// The plain card of a transfer (status, normal, no state, buttons or ttl);
// callers set the rest.
ActivityInput file_transfer_card(std::string card_id, std::string_view title, std::string_view subtitle,
                                 std::string_view icon);

// The progress card of a file arriving from `device_name`.
ActivityInput receiving_card(std::string card_id, std::string_view device_name, std::string_view name,
                             std::uint64_t size, std::uint64_t received);

} // namespace pivra
