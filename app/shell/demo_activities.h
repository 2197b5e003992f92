#pragma once
// The scripted demonstration card: a deployment that progresses from 0 to
// 100 % in twenty steps of 220 ms and then becomes a success card with an
// "Open site" button. It uses nothing but the activity store, like any other
// producer; a refused write (the card was dismissed, expired or evicted)
// ends the run silently.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/app.h"
#include "app/store/activity_store.h"

namespace pivra {

inline constexpr std::chrono::milliseconds kDemoStep{220};
inline constexpr int kDemoSteps = 20;

// Runs `task` once `delay` has passed.
using DemoTimer = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;

ActivityInput demo_card(std::uint64_t now);
ActivityPatch demo_finish();

// One run: writes the card, then each step through `timer`.
void send_demo_activities(std::shared_ptr<ActivityStore> store, DemoTimer timer);

// Starts a run on the application's runtime and returns at once.
void start_demo(App& app, std::shared_ptr<ActivityStore> store);

} // namespace pivra
