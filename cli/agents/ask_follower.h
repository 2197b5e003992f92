#pragma once
// Deciding, from the event stream, how this run's permission card ended.
//
// Several runs of the agent hook of one session share the ask card's id: a
// newer permission request replaces the card shown by an older one. A press
// therefore answers the request of the run that posted the card the user
// saw, and only that run: a run whose card was replaced before the press
// ends quietly, so one Allow never approves a request nobody saw. Where the
// application numbers its cards, a run takes only presses made on the
// revision it posted (which the application gave in its answer to the post).

#include <optional>
#include <string>

#include "cli/api/card_event.h"
#include "core/activity/activity.h"

namespace pivra::cli {

enum class AskEnd {
  pressed,   // a button of our card: answer with it
  removed,   // the card left the island (not through a button): nothing to answer
  replaced,  // another run's card took its place: that run answers
};

struct AskOutcome {
  AskEnd end = AskEnd::removed;
  std::string action_id;  // pressed only
  bool operator==(const AskOutcome&) const = default;
};

class AskFollower {
 public:
  // `posted` is the card as the application stored it for this run.
  explicit AskFollower(Activity posted) : posted_(std::move(posted)) {}

  // The outcome once the events so far decide it. Events from before this
  // run's card was shown (another run's card, a press on it, its removal)
  // decide nothing.
  std::optional<AskOutcome> feed(const CardEvent& event);

 private:
  Activity posted_;
  bool shown_ = false;  // our own update has gone by
};

} // namespace pivra::cli
