#pragma once
// Test support: what a store announced about cards, one line per change,
// "+<id> <title> | <subtitle> | <state>" for a write and "-<id>" for a
// removal, so that a provider's writes read as a short list.

#include <string>
#include <variant>
#include <vector>

#include "app/store/activity_store.h"

namespace pivra::test {

class CardLog {
 public:
  explicit CardLog(ActivityStore& store) : events_(store.subscribe()) {}

  // The changes since the last call.
  std::vector<std::string> take() {
    std::vector<std::string> seen;
    for (;;) {
      Received<ServerEvent> got = events_.try_recv();
      auto* event = std::get_if<ServerEvent>(&got);
      if (!event) return seen;
      if (auto* updated = std::get_if<ActivityUpdated>(event)) {
        const Activity& card = updated->activity;
        seen.push_back("+" + card.id + " " + card.title + " | " + card.subtitle.value_or("") + " | " +
                       std::string(name_of(card.state)));
      } else if (auto* removed = std::get_if<ActivityRemoved>(event)) {
        seen.push_back("-" + removed->id);
      }
    }
  }

 private:
  BroadcastReceiver<ServerEvent> events_;
};

} // namespace pivra::test
