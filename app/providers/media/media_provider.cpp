/*
 * Turns reads of the current media session into a single stored card, deciding at each read
 * whether to write it, leave it or remove it. The loop owns the timing: it drains presses, checks
 * the feature switch, reads when a wake or a deadline calls for it, then sleeps until the earlier
 * deadline. The keeper owns the state, and its copy of the last written read doubles as the mark
 * that a card is on show. The keeper is handed Unix milliseconds, while the loop's deadlines run
 * on the steady clock.
 */
#include "app/providers/media/media_provider.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "app/platform/thread_main_context.h"
#include "app/providers/action_presses.h"
#include "app/providers/media/media_card.h"
#include "app/providers/media/mpris_sessions.h"
#include "app/providers/provider_activity.h"
#include "core/base/clock.h"

namespace pivra {
namespace {

// A clock set back gives a negative result instead of an unsigned wrap: later 1000 and earlier
// 4000 give -3000. The cap at INT64_MAX keeps the cast and the negation in range.
std::int64_t signed_difference(std::uint64_t later, std::uint64_t earlier) {
  if (later >= earlier) return static_cast<std::int64_t>(std::min<std::uint64_t>(later - earlier, INT64_MAX));
  return -static_cast<std::int64_t>(std::min<std::uint64_t>(earlier - later, INT64_MAX));
}

// Works in 128 bits because subtracting extreme 64-bit values could overflow.
bool drifted(std::int64_t position, std::int64_t last_position, std::int64_t elapsed) {
  __int128 drift = static_cast<__int128>(position) - last_position - elapsed;
  if (drift < 0) drift = -drift;
  return drift > kMediaDriftLimitMs;
}

} // namespace

bool MediaCardKeeper::press(const ActionInvoked& press) {
  std::optional<Status> sent = sessions_.press(press.action_id);
  if (!sent) return false;
  // A failed request still returns true below, since a session was found and should be read again.
  if (!*sent) {
    fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(kMediaControlFailed), press.action_id, sent->error().message));
    std::fflush(stderr);
  }
  return true;
}

void MediaCardKeeper::switch_off() { remove_card(); }

void MediaCardKeeper::read(std::uint64_t now) {
  std::optional<MediaSessionInfo> info = sessions_.read();
  if (!info || (info->title.empty() && info->artist.empty())) {
    remove_card();
    // A session that comes back paused starts a new two-minute count.
    paused_ = false;
    return;
  }
  if (!info->playing) {
    if (!paused_) paused_since_ = now;
    // The first test keeps the unsigned subtraction from wrapping when the clock went back.
    if (now > paused_since_ && now - paused_since_ > kMediaPauseLimitMs) {
      remove_card();
      // The pause goes on without a card; were this false, the next paused read would restart the
      // count and show the card again.
      paused_ = true;
      return;
    }
  }
  paused_ = !info->playing;
  if (!must_write(*info, now) && store_.get(kMediaId)) return;
  write(*info, now);
}

bool MediaCardKeeper::must_write(const MediaSessionInfo& info, std::uint64_t now) const {
  if (!last_) return true;
  const MediaSessionInfo& last = *last_;
  if (info.title != last.title || info.artist != last.artist || info.album != last.album || info.app != last.app ||
      info.playing != last.playing || info.duration_ms != last.duration_ms) {
    return true;
  }
  if (info.position_ms.has_value() != last.position_ms.has_value()) return true;
  if (!info.position_ms) return false;
  // Elapsed time counts from the last write, not the last read, so small drifts add up until they
  // pass the limit. While paused the position is expected to stand still.
  std::int64_t elapsed = info.playing ? signed_difference(now, last_at_) : 0;
  return drifted(*info.position_ms, *last.position_ms, elapsed);
}

void MediaCardKeeper::write(const MediaSessionInfo& info, std::uint64_t now) {
  std::string key = media_track_key(info);
  if (key != track_key_) {
    // A missing or unusable cover is remembered as well, so it is not tried again until the track
    // key changes.
    std::optional<std::string> cover = sessions_.read_cover();
    artwork_ = cover ? artwork_data_url(*cover) : std::nullopt;
    track_key_ = std::move(key);
  }
  upsert_provider_activity(store_, media_card(info, artwork_));
  last_ = info;
  last_at_ = now;
}

void MediaCardKeeper::remove_card() {
  if (!last_) return;
  last_.reset();
  store_.remove(kMediaId, RemovalReason::deleted);
}

void run_media_loop(const ProviderContext& context, MediaSessions& sessions, ProviderWait& waits) {
  using std::chrono::steady_clock;
  BroadcastReceiver<ServerEvent> presses = context.activities->subscribe();
  MediaCardKeeper keeper(*context.activities, sessions);
  // The first read comes shortly after start, like the one after a press.
  std::optional<SteadyTime> read_after_press = steady_clock::now() + kMediaReadAfterPress;
  std::optional<SteadyTime> next_read;
  unsigned woken = 0;
  for (;;) {
    Drained drained = drain_presses(presses, kMediaId, [&](const ActionInvoked& press) {
      // Each press that finds a session moves the read back, so several quick presses share one
      // read.
      if (keeper.press(press)) read_after_press = steady_clock::now() + kMediaReadAfterPress;
    });
    if (drained == Drained::closed) return;

    if (!snapshot_settings(context.settings).features.media) {
      keeper.switch_off();
      read_after_press.reset();
      next_read.reset();
    } else {
      const SteadyTime now = steady_clock::now();
      const bool after_press = read_after_press && now >= *read_after_press;
      if ((woken & (kWokenBySource | kWokenBySettings)) || after_press || (next_read && now >= *next_read)) {
        keeper.read(now_ms());
        // A read caused by something else leaves a press deadline that is not yet due, so the read
        // after the press still happens.
        if (after_press) read_after_press.reset();
        next_read = keeper.card_shown() ? std::optional(now + kMediaReadWhileShown) : std::nullopt;
      }
    }
    // With neither deadline set, as when the feature is off, the wait has no time limit.
    std::optional<SteadyTime> deadline = read_after_press;
    if (next_read && (!deadline || *next_read < *deadline)) deadline = next_read;
    woken = waits.wait(&presses, deadline);
  }
}

void run_media_provider(ProviderContext context) {
  ThreadMainContext main_context;
  ProviderWait waits(context, [&main_context](int wake_fd, std::optional<SteadyTime> deadline) {
    main_context.wait(wake_fd, deadline);
  });
  // Declared last so that it is destroyed first, while the context it refers to still exists.
  MprisSessions sessions(main_context, waits.wake());
  run_media_loop(context, sessions, waits);
}

} // namespace pivra
