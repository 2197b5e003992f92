#pragma once
// Reading the text of a snip: the picture is scaled for the engine, the
// recognized lines are cleaned and put on the clipboard joined with CRLF,
// and the card says what happened. Every failure becomes a card.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/clipboard/clipboard.h"
#include "app/ocr/text_engine.h"
#include "app/png/pixel_buffer.h"
#include "core/activity/activity.h"

namespace pivra {

// Small snips are enlarged up to three times (text reads better), large ones
// shrunk so that the longer side is `limit`: w' = w × num ÷ den.
struct RecognitionScale {
  std::uint32_t num = 1;
  std::uint32_t den = 1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const RecognitionScale&) const = default;
};
RecognitionScale recognition_scale(std::uint32_t width, std::uint32_t height, std::uint32_t limit);

// Nearest-neighbour sampling into the engine's picture; alpha is dropped.
RecognitionPicture recognition_picture(const PixelBuffer& picture, const RecognitionScale& scale);

// Runs of white space become one blank, except between two CJK characters,
// which join without one. Empty lines are dropped.
std::vector<std::string> clean_lines(const std::vector<std::string>& lines);

ActivityInput recognize_snip_text(TextEngines& engines, Clipboard& clipboard, const PixelBuffer& picture);

} // namespace pivra
