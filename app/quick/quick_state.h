#pragma once
// The screen readers' shared record: what a reader request needs, the
// number of the newest reader, and the status the island shows (which reader
// waits), announced as "quick-tools" after every change.

#include <atomic>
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
  // Stores both flags, then announces them (set_quick_status).
  void set_status(bool reading, bool scanning);

  // The request number of the newest reader.
  std::atomic<std::uint64_t> reader_id{0};

 private:
  std::filesystem::path data_dir_;
  std::shared_ptr<ActivityStore> store_;
  SnipService snips_;
  std::shared_ptr<TextEngines> engines_;
  QuickEmit emit_;
  mutable std::mutex status_lock_;
  QuickStatus status_;
};

// Posts a reader's card as a built-in producer; a refusal is logged.
void upsert_quick_card(ActivityStore& store, const ActivityInput& card);

} // namespace pivra
