#pragma once
// Sending local files to the connected phones: one plain thread per phone
// and send ("pivra-phone-send"), each feeding the phone's bounded file queue
// piece by piece, with one card per send that shows progress, offers Cancel
// and ends with what was sent or what went wrong.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/phone/phone_hub.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::uint64_t kLargestPhoneFile = 1'073'741'824;
inline constexpr std::size_t kFilePieceBytes = 46'080;
inline constexpr std::string_view kNoPhoneConnected = "No phone is connected. Open Pivra on the phone, on the same Wi-Fi.";
inline constexpr std::string_view kCouldNotStartSending = "Couldn't start sending. Try again in a moment.";

// The MIME type announced for a file name, by its extension; none for
// other extensions and names without a dot.
std::optional<std::string_view> announced_mime_type(std::string_view name);

struct FileToSend {
  std::filesystem::path path;
  std::uint64_t size = 0;
};

// What one sending thread is given.
struct SendJob {
  std::vector<FileToSend> files;
  std::string phone_name;
  std::string card_id;
  std::shared_ptr<FileQueue> queue;
  std::shared_ptr<SendControl> control;
  std::shared_ptr<PhoneHub> hub;
};

// Checks every path, then starts a send to each connected phone that takes
// files; the names of those phones, or one sentence for the user when
// nothing was started.
Result<std::vector<std::string>> send_files_to_phone(const std::shared_ptr<PhoneHub>& hub,
                                                     const std::vector<std::filesystem::path>& paths);

// The body of a sending thread: every file in turn, then the final card.
void send_files_worker(SendJob job);

// The final card of a send: what was sent, or how far it got and why not.
ActivityInput sent_files_card(std::string card_id, std::string_view phone_name,
                              const std::vector<std::string>& names, std::size_t sent,
                              const std::optional<std::string>& failure);

} // namespace pivra
