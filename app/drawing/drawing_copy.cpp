/*
 * Turns the page's drawing into a finished screenshot: finds the overlay's place, decodes the
 * drawing, captures the screen beneath, blends the two, and encodes and saves the result before
 * offering it on the clipboard. Window calls are sent to the windowing thread and waited for; the
 * rest runs on the caller's thread. The first failing step ends the copy with its message, but
 * what was done before it stays, so a saved file outlives a clipboard failure. The shelf and the
 * card come last.
 */
#include "app/drawing/drawing_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "app/clipboard/clipboard_commands.h"
#include "app/clipboard/clipboard_records.h"
#include "app/clipboard/image_clipboard.h"
#include "app/drawing/composite_drawing.h"
#include "app/drawing/drawing_card.h"
#include "app/folder_helpers/prune_folder.h"
#include "app/folder_helpers/unique_path.h"
#include "app/png/png_codec.h"
#include "app/shelf/shelf_records.h"
#include "app/shell/drawing_mode.h"
#include "app/shell/shell_records.h"
#include "app/shell/window_thread_call.h"
#include "app/web/window_defs.h"
#include "core/base/os_error.h"
#include "core/base64/base64.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDataUrlPrefix = "data:image/png;base64,";
// Time for the hidden overlay to leave the screen; a capture taken too early could still contain
// it.
constexpr std::chrono::milliseconds kHiddenOverlayWait{250};

std::string_view trim_white_space(std::string_view text) {
  const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && white(text.front())) text.remove_prefix(1);
  while (!text.empty() && white(text.back())) text.remove_suffix(1);
  return text;
}

// Either rect is set, or error says why it is not.
struct OverlayRect {
  std::optional<ScreenRect> rect;
  std::string error;
};

OverlayRect read_overlay_rect(App& app) {
  // Existence, position and size are read in one call on the windowing thread, so the window
  // cannot be closed by that thread between the questions.
  auto answer = call_on_window_thread<OverlayRect>(app, [&app] {
    WindowShell& shell = app.shell();
    if (!shell.window_status(DRAW_WINDOW).exists) return OverlayRect{std::nullopt, "the drawing window is gone"};
    auto at = shell.window_outer_position(DRAW_WINDOW);
    if (!at) return OverlayRect{std::nullopt, "couldn't read where the drawing window is"};
    auto size = shell.window_outer_size(DRAW_WINDOW);
    if (!size) return OverlayRect{std::nullopt, "couldn't read the drawing window's size"};
    return OverlayRect{ScreenRect{at->x, at->y, size->width, size->height}, ""};
  });
  // No answer means the call did not run there; it is reported like a missing window.
  if (!answer) return OverlayRect{std::nullopt, "the drawing window is gone"};
  return *answer;
}

void set_overlay_shown(App& app, bool shown) {
  call_on_window_thread<bool>(app, [&app, shown] {
    WindowShell& shell = app.shell();
    if (!shell.window_status(DRAW_WINDOW).exists) return false;
    if (!shown) return shell.window_op(DRAW_WINDOW, WindowOp::hide);
    // Only while drawing mode is still on: a toggle meanwhile keeps it hidden.
    if (!drawing_flags().drawing.load()) return false;
    shell.window_op(DRAW_WINDOW, WindowOp::show);
    return shell.window_op(DRAW_WINDOW, WindowOp::focus);
  });
}

// Hides the overlay, reads the screen under it and brings it back. The
// overlay cannot be left out of a capture here, so it always steps aside.
Result<PixelBuffer> capture_under_overlay(App& app, const ScreenRect& rect, DrawingCopyTools& tools) {
  DrawingFlags& flags = drawing_flags();
  // Set before the overlay hides and cleared only after it is back, so other code can tell this
  // hiding, and the focus loss it brings, from a real close.
  flags.capturing.store(true);
  set_overlay_shown(app, false);
  tools.sleep(kHiddenOverlayWait);
  Result<PixelBuffer> captured = tools.screen.capture(rect);
  // Runs before the result is checked, so a failed capture brings the overlay back as well.
  set_overlay_shown(app, true);
  flags.capturing.store(false);
  // A capture of another size is refused, because blending would stretch the drawing to it and the
  // strokes would land in the wrong place.
  if (!captured || captured->width != rect.width || captured->height != rect.height) {
    return Error{std::string(kScreenUnreadable)};
  }
  return captured;
}

std::string drawing_file_name() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  const std::size_t length = std::strftime(name, sizeof name, "Drawing %Y-%m-%d %H%M%S.png", &local);
  return std::string(name, length);
}

// Creates the file under a free name; a name taken meanwhile moves on to the next.
Result<fs::path> save_new_file(const fs::path& folder, const std::string& bytes) {
  // Another program may take the name between unique_path and the open. The name is then worked
  // out again, up to 100 times; other errors end the save at once.
  for (int attempt = 0;; ++attempt) {
    const fs::path path = unique_path(folder, drawing_file_name());
    // O_EXCL makes the open fail rather than overwrite an existing file, and it does not follow a
    // link at that name either.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      return Error{fmt::format("couldn't save the picture: {}", os_error_text(errno))};
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Kept before close and unlink, which may change errno. A write that returns 0 sets no
        // error, so it is reported as a full disk.
        const int code = n < 0 ? errno : ENOSPC;
        ::close(fd);
        ::unlink(path.c_str());
        return Error{fmt::format("couldn't save the picture: {}", os_error_text(code))};
      }
      written += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on closing, so the file counts as saved only
    // after this succeeds.
    if (::close(fd) != 0) {
      const int code = errno;
      ::unlink(path.c_str());
      return Error{fmt::format("couldn't save the picture: {}", os_error_text(code))};
    }
    return path;
  }
}

} // namespace

Result<PixelBuffer> read_drawing_data_url(std::string_view data_url) {
  if (data_url.size() < kDataUrlPrefix.size() || data_url.substr(0, kDataUrlPrefix.size()) != kDataUrlPrefix) {
    return Error{"the drawing isn't a PNG"};
  }
  // White space is trimmed at both ends only; any inside the data is left to the decoder.
  auto bytes = decode_base64(trim_white_space(data_url.substr(kDataUrlPrefix.size())));
  if (!bytes) return Error{"the drawing couldn't be read"};
  auto picture = decode_png_rgba(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                 kDrawingDecodeLimit);
  if (!picture) return Error{"the drawing couldn't be read"};
  // The decode limit bounds the work as a whole; this bounds each side, so a long, thin picture is
  // refused too.
  if (picture->width > kDrawingSideLimit || picture->height > kDrawingSideLimit) return Error{"the drawing is too big"};
  return std::move(*picture);
}

Status copy_drawing(App& app, std::string_view data_url, DrawingCopyTools tools) {
  auto state = app.states().get<ShellRecords>();
  auto clipboard = app.states().get<ClipboardRecords>();
  auto shelf = app.states().get<ShelfRecords>();
  if (!state || !clipboard || !shelf) return Error{"Pivra is starting"};
  const OverlayRect overlay = read_overlay_rect(app);
  if (!overlay.rect) return Error{overlay.error};
  const ScreenRect rect = *overlay.rect;
  if (rect.width < 1 || rect.width > kDrawingSideLimit || rect.height < 1 || rect.height > kDrawingSideLimit) {
    return Error{"the drawing window has no size"};
  }
  // Decoded before the capture, so that a bad drawing fails without making the overlay flicker.
  Result<PixelBuffer> drawing = read_drawing_data_url(data_url);
  if (!drawing) return drawing.error();

  Result<PixelBuffer> picture = capture_under_overlay(app, rect, tools);
  if (!picture) return picture.error();
  composite_drawing(*picture, *drawing);
  std::optional<std::string> png = encode_png(*picture);
  if (!png) return Error{"couldn't make the picture"};

  const fs::path folder = state->data_dir / "screenshots";
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (failed) return Error{os_error_text(failed.value())};
  Result<fs::path> saved = save_new_file(folder, *png);
  if (!saved) return saved.error();
  // Runs after the save, so the new file is counted among those kept.
  prune_folder(folder, "png", kScreenshotsKept);

  // Checked only now, so that without a clipboard the picture is still in the folder.
  if (!clipboard->clipboard) return Error{std::string(kNoClipboard)};
  Status copied = copy_image_to_clipboard(*clipboard->clipboard, *picture, std::move(*png));
  if (!copied) return copied;

  // With the shelf feature off, add_to_shelf is not called. A refusal by the shelf does not fail
  // the copy; it only changes the card's text.
  const bool on_shelf = snapshot_settings(state->settings).features.shelf && add_to_shelf(*shelf->shelf, {*saved});
  upsert_drawing_card(app, drawing_card_text(on_shelf));
  return {};
}

} // namespace pivra
