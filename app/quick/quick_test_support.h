/*
 * Builds a working QuickState whose surroundings a test can inspect. Recognition goes to an engine
 * with fixed lines, cards land in a real store, and each event is kept as its name, a space and
 * its payload. Readers may run on other threads, so the recorded data is guarded by mutexes.
 */
#pragma once
// Test support, header-only: the screen readers' record over test snips, a
// fake text engine and a store, with the events it sends.

#include <mutex>

#include "app/ocr/text_engine.h"
#include "app/png/png_codec.h"
#include "app/quick/quick_state.h"
#include "app/snip/snip_test_support.h"

namespace pivra::test {

// Reads the lines it was given, and tells the size of what it was shown.
class LineEngines final : public TextEngines {
 public:
  // Every engine made here refers back to this object, which must therefore outlive them.
  std::variant<std::unique_ptr<TextEngine>, NoLanguage, Error> create() override {
    struct Engine final : TextEngine {
      LineEngines& owner;
      explicit Engine(LineEngines& o) : owner(o) {}
      Result<std::vector<std::string>> recognize(const RecognitionPicture& picture) override {
        std::lock_guard lock(owner.mutex);
        owner.widths.push_back(picture.width);
        return owner.lines;
      }
    };
    return std::unique_ptr<TextEngine>(new Engine(*this));
  }
  std::uint32_t max_image_dimension() override { return 4096; }

  // Guards `lines` and `widths`; a test that touches them while a reader may be running must hold
  // it too.
  std::mutex mutex;
  std::vector<std::string> lines{"read off the screen"};
  std::vector<std::uint32_t> widths;
};

// Members are initialised in the order they are declared, so `quick` must stay below those it is
// built from.
struct QuickRig {
  TempFolder folder;
  TestSnips snips;
  std::shared_ptr<ActivityStore> store = std::make_shared<ActivityStore>();
  std::shared_ptr<LineEngines> engines = std::make_shared<LineEngines>();
  std::shared_ptr<std::mutex> events_lock = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>();
  // The callback holds its own shares of the lock and the list, so a late event from a thread that
  // still holds `quick` has somewhere to go after the rig is gone.
  std::shared_ptr<QuickState> quick = std::make_shared<QuickState>(
      folder.path(), store, *snips.service, engines,
      [lock = events_lock, events = events](std::string_view event, std::string payload) {
        std::lock_guard held(*lock);
        events->push_back(std::string(event) + " " + payload);
      });

  // Returns a copy, so the caller can compare it without the lock.
  std::vector<std::string> sent() const {
    std::lock_guard held(*events_lock);
    return *events;
  }
  std::optional<std::string> card_title(std::string_view id) const {
    std::optional<Activity> card = store->get(id);
    if (!card) return std::nullopt;
    return card->title;
  }
};

inline std::string png_of(const PixelBuffer& picture) { return *encode_png(picture); }
// Four 0xFF bytes a pixel make opaque white.
inline PixelBuffer white_picture(std::uint32_t width, std::uint32_t height) {
  return {width, height, std::string(std::size_t{width} * height * 4, '\xFF')};
}

} // namespace pivra::test
