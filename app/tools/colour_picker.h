#pragma once
// The colour picker: a run takes the pointer and Escape, shows the colour
// under the pointer on a live card, and ends with the first of: a left click
// (picked: the hex text goes to the clipboard and the card says "Copied"), a
// right click, Escape, a click on the island, a second pick_colour or 30
// seconds (cancelled: the card goes). The click that ended the run is
// swallowed together with its release.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "app/tools/picker_desktop.h"
#include "app/tools/tools_state.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kColourPickerFailed = "failed to start colour picker";
inline constexpr std::string_view kColourCopyFailedLine = "[pivra] could not copy the colour: {}";
inline constexpr std::chrono::seconds kPickLimit{30};
inline constexpr std::chrono::milliseconds kReleaseWait{500};
inline constexpr std::chrono::milliseconds kCardPeriod{60};

enum class PickResult : std::uint8_t { running = 0, picked = 1, cancelled = 2 };

// One run's shared values: the picker thread writes the point, the card
// thread reads it; the result leaves running only once per run.
struct PickerShared {
  PickerShared();
  ~PickerShared();
  PickerShared(const PickerShared&) = delete;
  PickerShared& operator=(const PickerShared&) = delete;

  NativeWindowId island = 0;  // the island's top-level window, 0 when unknown
  std::atomic<std::uint64_t> point{0};
  std::atomic<PickResult> result{PickResult::running};
  std::atomic<bool> button_held{false};

  void set_point(ScreenPoint point);
  ScreenPoint get_point() const;
  // Moves the result from running to `to`; false when it had already left.
  bool finish(PickResult to);
  bool running() const { return result.load() == PickResult::running; }

  // A new run: running, and no cancel waiting.
  void begin_run();
  // Ends the run from another thread (a second pick_colour): cancelled, and
  // the run's wait for input woken at once.
  void cancel();
  // Readable from a cancel until the next run begins; the desktop waits on
  // it beside its input.
  int cancel_fd() const { return cancel_fd_; }

 private:
  int cancel_fd_ = -1;
};

// The run's reactions to input, as the desktop reports it; true when the
// event is kept from the program under the pointer.
bool picker_mouse_event(PickerShared& shared, const PickerEvent& event);
bool picker_key_event(PickerShared& shared, const PickerEvent& event);

struct PickerTools {
  std::shared_ptr<ToolsState> tools;
  std::function<Status(std::string_view text)> copy_text;
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
  // The card thread's pause between two reads.
  std::function<void()> card_pause = [] { std::this_thread::sleep_for(kCardPeriod); };
};

// The body of "pivra-colour-picker": one whole run, ending with picking off.
// `island` is the island's native window (0 when unknown).
void run_colour_picker(PickerShared& shared, PickerDesktop& desktop, NativeWindowId island, const PickerTools& with);

// The card thread: the live card for every new colour under the pointer.
void run_colour_card(PickerShared& shared, PickerDesktop& desktop, ActivityStore& store,
                     const std::function<void()>& pause);

// The picker's process-wide record and how runs reach the desktop and the
// clipboard; registered as managed state.
struct ColourPicker {
  std::shared_ptr<PickerShared> shared = std::make_shared<PickerShared>();
  std::function<std::unique_ptr<PickerDesktop>()> open_desktop;
  std::function<Status(std::string_view text)> copy_text;
};

// pick_colour: cancels a running pick, else starts a run on its own thread
// (fatal when that thread cannot be started).
void pick_colour(const std::shared_ptr<ToolsState>& tools, const std::shared_ptr<ColourPicker>& picker,
                 NativeWindowId island);

// The system cursors need no restoring on X11: the crosshair belongs to the
// picker's grab and goes with it.
inline void restore_system_cursors() {}

} // namespace pivra
