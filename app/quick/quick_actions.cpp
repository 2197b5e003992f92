/*
 * Answers the "Copy text" press in two stages. A loop waits on the store's events and picks out
 * that press; each one gets a detached thread that finds, decodes and reads the newest screenshot,
 * then posts the resulting card. The loop does no file work or recognition itself, so a slow
 * reading does not keep it from the next event.
 */
#include "app/quick/quick_actions.h"

#include <variant>

#include "app/folder_helpers/list_files.h"
#include "app/ocr/recognize_snip_text.h"
#include "app/ocr/text_cards.h"
#include "app/png/png_codec.h"
#include "core/base/file_limits.h"
#include "core/base/named_thread.h"
#include "core/base/read_file.h"

namespace pivra {
namespace {

constexpr std::string_view kScreenshotCardId = "pivra.screenshot";
constexpr std::string_view kCopyTextAction = "copy_text";

std::optional<std::filesystem::path> newest_png(const std::filesystem::path& folder) {
  std::optional<FolderFile> newest;
  for (const FolderFile& file : list_png_files(folder)) {
    if (!newest || file.modified >= newest->modified) newest = file;  // on a tie the later listed wins
  }
  if (!newest) return std::nullopt;
  return newest->path;
}

} // namespace

ActivityInput read_screenshot_text(QuickState& quick) {
  // The folder is searched when the reading runs, not when the button is pressed, so a screenshot
  // saved in between is the one read.
  const std::optional<std::filesystem::path> path = newest_png(quick.data_dir() / "screenshots");
  if (!path) return text_error_card(kScreenshotGone);
  auto bytes = read_whole_file(*path, kScreenshotFileLimit);
  // A missing, oversized or undecodable file ends in the same card.
  if (!bytes) return text_error_card(kScreenshotGone);
  const std::optional<PixelBuffer> picture = decode_png_rgba(*bytes, kSnipDecodeLimit);
  if (!picture) return text_error_card(kScreenshotGone);
  return recognize_snip_text(quick.engines(), *quick.snips().clipboard, *picture);
}

// Each reading thread holds its own copy of `quick`, so the record outlives this loop while a
// reading is running.
void run_quick_actions(BroadcastReceiver<ServerEvent> presses, std::shared_ptr<QuickState> quick) {
  for (;;) {
    Received<ServerEvent> received = presses.recv();
    if (std::holds_alternative<Closed>(received)) return;
    const auto* event = std::get_if<ServerEvent>(&received);
    if (!event) continue;  // fell behind: carry on
    const auto* press = std::get_if<ActionInvoked>(event);
    // The null test comes first because other kinds of event pass through here too.
    if (!press || press->activity_id != kScreenshotCardId || press->action_id != kCopyTextAction) continue;
    // A thread that cannot start is not reported: the card is already gone.
    (void)start_detached_thread("pivra-ocr", [quick] { upsert_quick_card(quick->store(), read_screenshot_text(*quick)); });
  }
}

} // namespace pivra
