#pragma once
// The screen readers' shared record: what a reader request needs, the
// number of the newest reader, and the status the island shows (which reader
// waits), announced as "quick-tools" after every change.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/ocr/text_engine.h"
#include "app/snip/snip_service.h"
#include "app/store/activity_store.h"

namespace pivra {

inline constexpr std::string_view kQuickToolsEvent = "quick-tools";
// Snips and screenshots are whole screens: an 8K one (132 MB decoded) is
// read and then shrunk for the text engine. Two 8K screens side by side fit.
inline constexpr std::size_t kSnipDecodeLimit = std::size_t{16384} * 8192 * 4;
inline constexpr std::string_view kQuickCardRejected = "[pivra] quick tool card rejected: {}\n";

struct QuickStatus {
  bool reading = false;   // a text request waits
  bool scanning = false;  // a QR request waits
  bool operator==(const QuickStatus&) const = default;
};
// {"reading":false,"scanning":false}
std::string quick_status_json(const QuickStatus& status);

// Sends an event with its JSON payload to every page.
using QuickEmit = std::function<void(std::string_view event, std::string payload)>;

class QuickState {
 public:
  QuickState(std::filesystem::path data_dir, std::shared_ptr<ActivityStore> store, SnipService snips,
             std::shared_ptr<TextEngines> engines, QuickEmit emit);
  QuickState(const QuickState&) = delete;
  QuickState& operator=(const QuickState&) = delete;

  const std::filesystem::path& data_dir() const { return data_dir_; }
  ActivityStore& store() const { return *store_; }
  const SnipService& snips() const { return snips_; }
  TextEngines& engines() const { return *engines_; }

  QuickStatus status() const;

  // Request `request` is now the newest reader: it waits for text or for a
  // QR code (`scan`).
  void start_reader(std::uint64_t request, bool scan);
  // The reader of `request` has ended: both flags go off when it is still
  // the newest, in one step with that check, so that it never wipes the
  // flag of a reader that started meanwhile.
  void end_reader(std::uint64_t request);

 private:
  std::filesystem::path data_dir_;
  std::shared_ptr<ActivityStore> store_;
  SnipService snips_;
  std::shared_ptr<TextEngines> engines_;
  QuickEmit emit_;
  // Held while the status changes and is announced, so that announcements
  // come in the order of the changes; status_lock_ only guards the record.
  std::mutex change_lock_;
  mutable std::mutex status_lock_;
  QuickStatus status_;
  std::uint64_t reader_ = 0;  // the newest reader's request while it waits; requests start at 1
};

// Posts a reader's card as a built-in producer; a refusal is logged.
void upsert_quick_card(ActivityStore& store, const ActivityInput& card);

} // namespace pivra
