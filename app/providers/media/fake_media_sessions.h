#pragma once
// Media sessions in memory for the media provider's tests: the current
// session is whatever the test puts in `current`; presses of play_pause
// toggle it; every call is counted.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/providers/media/media_session.h"

namespace pivra::test {

class FakeMediaSessions final : public MediaSessions {
 public:
  std::optional<MediaSessionInfo> read() override {
    std::lock_guard lock(mutex);
    ++reads;
    return current;
  }
  std::optional<std::string> read_cover() override {
    std::lock_guard lock(mutex);
    ++cover_reads;
    return cover;
  }
  std::optional<Status> press(std::string_view action_id) override {
    std::lock_guard lock(mutex);
    pressed.emplace_back(action_id);
    if (!current) return std::nullopt;
    if (press_failure) return Status(Error{*press_failure});
    if (action_id == "play_pause") current->playing = !current->playing;
    return Status{};
  }

  std::mutex mutex;
  std::optional<MediaSessionInfo> current;
  std::optional<std::string> cover;
  std::optional<std::string> press_failure;
  int reads = 0;
  int cover_reads = 0;
  std::vector<std::string> pressed;
};

} // namespace pivra::test
