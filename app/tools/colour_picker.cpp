/*
 * Runs one colour pick from the press that starts it to the final card. pick_colour starts a
 * detached thread or cancels the run in progress; that thread takes the input, feeds events to the
 * handlers and lets a second thread keep the live card up to date. The threads meet in
 * PickerShared, whose result leaves running through a compare-and-exchange, so the first end wins.
 * The final card is written after the card thread is joined, and picking is switched off last, so
 * that the next run finds the shared values free.
 */
#include "app/tools/colour_picker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "app/shell/fatal_error.h"
#include "app/tools/tool_cards.h"
#include "core/base/named_thread.h"

namespace pivra {

PickerShared::PickerShared() : cancel_fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  // Without it a second press could not end a run before its time limit.
  if (cancel_fd_ < 0) std::abort();
}

PickerShared::~PickerShared() { ::close(cancel_fd_); }

void PickerShared::begin_run() {
  std::uint64_t count = 0;
  // One read resets an eventfd's counter to zero, however many cancels were added. With none
  // waiting, the non-blocking read fails at once, which is fine here.
  [[maybe_unused]] ssize_t cleared = ::read(cancel_fd_, &count, sizeof count);
  result = PickResult::running;
}

void PickerShared::cancel() {
  // The result changes before the wake-up is written, so a thread woken by it already sees the run
  // as over.
  finish(PickResult::cancelled);
  const std::uint64_t one = 1;
  // Fails only when the counter is full, which is still readable.
  [[maybe_unused]] ssize_t written = ::write(cancel_fd_, &one, sizeof one);
}

void PickerShared::set_point(ScreenPoint point) {
  // Both coordinates go into one atomic value, so a reader cannot mix the x of one point with the
  // y of another. The cast to 32 unsigned bits keeps a negative y from spilling into x: {2, -1}
  // becomes 0x00000002FFFFFFFF.
  this->point.store((std::uint64_t{static_cast<std::uint32_t>(point.x)} << 32) | static_cast<std::uint32_t>(point.y));
}

ScreenPoint PickerShared::get_point() const {
  const std::uint64_t bits = point.load();
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32)),
          static_cast<std::int32_t>(static_cast<std::uint32_t>(bits))};
}

bool PickerShared::finish(PickResult to) {
  PickResult expected = PickResult::running;
  return result.compare_exchange_strong(expected, to);
}

bool picker_mouse_event(PickerShared& shared, const PickerEvent& event) {
  using Kind = PickerEvent::Kind;
  switch (event.kind) {
    case Kind::motion:
      if (shared.running()) shared.set_point(event.point);
      return false;
    case Kind::left_down: {
      if (!shared.running()) return false;
      shared.set_point(event.point);
      const bool on_island = shared.island != 0 && shared.island == event.top_level;
      // Set before finish(), so that whoever sees the run ended also sees that a release is still
      // to come.
      shared.button_held = true;
      shared.finish(on_island ? PickResult::cancelled : PickResult::picked);
      return true;
    }
    case Kind::right_down:
      if (!shared.running()) return false;
      shared.set_point(event.point);
      shared.button_held = true;
      shared.finish(PickResult::cancelled);
      return true;
    case Kind::left_up:
    // True just for the release that follows a swallowed press; the exchange clears the flag, so a
    // second release passes through.
    case Kind::right_up: return shared.button_held.exchange(false);
    case Kind::escape: return false;
  }
  return false;
}

bool picker_key_event(PickerShared& shared, const PickerEvent& event) {
  if (event.kind != PickerEvent::Kind::escape) return false;
  return shared.finish(PickResult::cancelled);
}

void run_colour_card(PickerShared& shared, PickerDesktop& desktop, ActivityStore& store,
                     const std::function<void()>& pause) {
  std::optional<Rgb> shown;
  while (shared.running()) {
    std::optional<Rgb> colour = desktop.pixel_at(shared.get_point());
    // The run may have ended during the pixel read; a colour read that late gets no card.
    if (!shared.running()) return;
    // An unreadable pixel leaves the last card standing.
    if (colour && colour != shown) {
      upsert_tool_card(store, live_colour_card(*colour));
      shown = colour;
    }
    pause();
  }
}

namespace {

void dispatch(PickerShared& shared, const PickerEvent& event) {
  if (event.kind == PickerEvent::Kind::escape) {
    picker_key_event(shared, event);
  } else {
    picker_mouse_event(shared, event);
  }
}

// Runs with the input held: the card thread, events until the run ends or
// 30 s pass, then at most 0.5 s for the release of the button that ended it.
void pick_with_input(PickerShared& shared, PickerDesktop& desktop, const PickerTools& with) {
  std::thread card([&] { run_colour_card(shared, desktop, with.tools->activities(), with.card_pause); });
  const auto limit = with.now() + kPickLimit;
  while (shared.running() && with.now() < limit) {
    std::optional<PickerEvent> event = desktop.next_event(limit, shared.cancel_fd());
    if (!event) break;
    dispatch(shared, *event);
  }
  // Covers the time limit and a wait that gave no event; a run that has already ended keeps its
  // result.
  shared.finish(PickResult::cancelled);
  const auto release_limit = with.now() + kReleaseWait;
  while (shared.button_held && with.now() < release_limit) {
    std::optional<PickerEvent> event = desktop.next_event(release_limit, shared.cancel_fd());
    if (!event) break;
    dispatch(shared, *event);
  }
  // Must come before the caller's final card, or a late live card could replace it or bring back a
  // removed one.
  card.join();
}

} // namespace

void run_colour_picker(PickerShared& shared, PickerDesktop& desktop, NativeWindowId island, const PickerTools& with) {
  // Events name top-level windows, so the island's id is translated once for the comparison in
  // picker_mouse_event.
  shared.island = island != 0 ? desktop.top_level_of(island) : 0;
  // Lets the card thread show the colour under a pointer that has not moved yet.
  if (std::optional<ScreenPoint> pointer = desktop.pointer()) shared.set_point(*pointer);
  shared.button_held = false;
  const bool held = desktop.take_input();
  if (held) {
    pick_with_input(shared, desktop, with);
    shared.button_held = false;
    desktop.release_input();
    restore_system_cursors();
  } else {
    shared.finish(PickResult::cancelled);
  }

  ActivityStore& store = with.tools->activities();
  std::optional<Rgb> colour;
  // Read again after the input is released. If the pixel cannot be read, the card is removed as
  // after a cancel, though the result stays picked.
  if (shared.result == PickResult::picked) colour = desktop.pixel_at(shared.get_point());
  if (colour) {
    const std::string hex = colour_hex(*colour);
    Status copied = with.copy_text ? with.copy_text(hex) : Status(Error{"the clipboard is not available"});
    if (!copied) {
      std::fputs(fmt::format("{}\n", fmt::format(fmt::runtime(kColourCopyFailedLine), copied.error().message)).c_str(),
                 stderr);
    }
    upsert_tool_card(store, picked_colour_card(*colour));
  } else {
    store.remove(kColourCardId, RemovalReason::dismissed);
  }
  with.tools->stop_picking();
}

void pick_colour(const std::shared_ptr<ToolsState>& tools, const std::shared_ptr<ColourPicker>& picker,
                 NativeWindowId island) {
  if (!tools->start_picking()) {
    picker->shared->cancel();
    return;
  }
  // Begun here, before the thread exists, so that a second press that comes
  // before the run has begun still finds it running and cancels it.
  picker->shared->begin_run();
  // The thread is detached, so it holds its own shared pointers to the tools and the picker.
  Status started = start_detached_thread("pivra-colour-picker", [tools, picker, island] {
    std::unique_ptr<PickerDesktop> desktop = picker->open_desktop();
    PickerTools with{tools, picker->copy_text};
    run_colour_picker(*picker->shared, *desktop, island, with);
  });
  if (!started) fatal_error(std::string(kColourPickerFailed));
}

} // namespace pivra
