#pragma once
// Files a phone sends to the desktop: written under a partial name in the
// Downloads folder, moved to a free final name when complete, with a
// progress card while they arrive and one recent-files card per phone. Every
// refusal or failure answers the phone with `file_cancel` and a reason.
// Runs in the task of the sending phone's connection.

#include <string>
#include <string_view>
#include <vector>

#include "app/phone/phone_hub.h"
#include "phone/phone_message.h"

namespace pivra {

inline constexpr std::uint64_t kLargestReceivedFile = 1'073'741'824;
inline constexpr std::size_t kLargestPiece = 46'080;
inline constexpr std::size_t kFilesAtOnce = 4;
inline constexpr std::uint64_t kRecentWindowMs = 60'000;

// Takes the four file messages (true, whatever became of them); false for
// every other message, which goes on to the other handlers.
bool receive_phone_file(PhoneHub& hub, const std::string& device_id, const std::string& device_name,
                        const PhoneMessage& message);

// Stops one incoming transfer from the desktop's side: tells the phone, ends
// the file and shows `text` on its card.
void abort_incoming_file(PhoneHub& hub, const std::string& device_id, const std::string& transfer_id,
                         std::string_view reason, std::string_view text);

// `file_cancel` {transfer id, reason} for the phone, connected or not.
void send_file_cancel(PhoneHub& hub, const std::string& device_id, const std::string& transfer_id,
                      std::string_view reason);

// Removes the hidden partial files in the Downloads folder that no transfer
// of this run owns: left by a run that was killed while receiving. Files
// and links only, under the exact partial name; nothing is followed.
void remove_stale_partial_files(PhoneHub& hub);

// Ends transfers whose phone's connection is gone (taken out of `incoming`
// by the caller): partial files deleted, "Lost the connection to {}" cards.
void abandon_incoming_files(PhoneHub& hub, const std::string& device_id, std::vector<IncomingFile> files);

} // namespace pivra
