#pragma once
// A copy of the screen under the overlay with the drawing laid over it:
// saved in the screenshots folder, put on the clipboard, shelved while the
// shelf is on and announced by a card. Runs on a worker that may block; its
// window operations go to the windowing thread.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "app/drawing/screen_capture.h"
#include "app/png/pixel_buffer.h"
#include "app/shell/app.h"
#include "core/base/result.h"

namespace pivra {

// The decoded picture may take at most this many bytes.
inline constexpr std::size_t kDrawingDecodeLimit = 314'572'800;
// Neither the overlay nor the drawing may be wider or taller.
inline constexpr std::uint32_t kDrawingSideLimit = 16384;
inline constexpr std::uint32_t kScreenshotsKept = 30;

// The page's canvas as a PNG data URL, decoded; the error is the sentence
// the page shows.
Result<PixelBuffer> read_drawing_data_url(std::string_view data_url);

struct DrawingCopyTools {
  ScreenCapture& screen;
  // How the copy waits for the hidden overlay to leave the screen.
  std::function<void(std::chrono::milliseconds)> sleep;
};

// The whole copy; the error is one sentence for the page.
Status copy_drawing(App& app, std::string_view data_url, DrawingCopyTools tools);

} // namespace pivra
