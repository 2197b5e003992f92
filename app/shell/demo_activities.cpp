/*
 * Plays the demonstration as a chain of timer callbacks that write to the activity store.
 * `send_demo_activities` writes the card and sets the first timer; each callback patches the
 * progress and sets the next timer only when that patch was accepted, so at most one timer per run
 * is pending. The last callback also applies `demo_finish`.
 */
#include "app/shell/demo_activities.h"

#include <fmt/format.h>

namespace pivra {
namespace {

constexpr std::string_view kDemoSite = "northwind.example";
constexpr std::string_view kDemoLink = "https://example.com/";

void demo_step(std::shared_ptr<ActivityStore> store, DemoTimer timer, std::string id, int step) {
  timer(kDemoStep, [store, timer, id = std::move(id), step]() mutable {
    ActivityPatch progress;
    // Step 1 gives 1/20 = 0.05 and step 20 gives 1.0.
    progress.progress = std::optional<double>(static_cast<double>(step) / kDemoSteps);
    if (!store->patch(id, progress, false)) return;
    if (step < kDemoSteps) {
      demo_step(std::move(store), std::move(timer), std::move(id), step + 1);
      // The captures were moved into the next step, so nothing below may use them.
      return;
    }
    static_cast<void>(store->patch(id, demo_finish(), false));
  });
}

} // namespace

ActivityInput demo_card(std::uint64_t now) {
  ActivityInput card;
  card.id = fmt::format("demo-{}", now);
  card.source = "demo";
  card.title = fmt::format("Deploying {}", kDemoSite);
  card.subtitle = "Uploading build artefacts";
  card.icon = "builtin:rocket";
  card.template_ = ActivityTemplate::progress;
  card.progress = 0.0;
  card.ttl = 60.0;
  return card;
}

ActivityPatch demo_finish() {
  ActivityPatch finish;
  finish.title = fmt::format("Deployed {}", kDemoSite);
  finish.subtitle = std::optional<std::string>("All checks passed \u00b7 4.4s");
  finish.icon = std::optional<std::string>("builtin:check");
  finish.state = ActivityState::success;
  finish.template_ = ActivityTemplate::status;
  // An empty value given on purpose: it takes the progress off the finished card.
  finish.progress = std::optional<double>();
  finish.ttl = std::optional<double>(12.0);
  Action open = make_action("open", "Open site", true);
  open.url = std::string(kDemoLink);
  finish.actions = std::vector<Action>{open};
  return finish;
}

void send_demo_activities(std::shared_ptr<ActivityStore> store, DemoTimer timer) {
  ActivityInput card = demo_card(store->now());
  // `demo_card` always sets the id; it is made from the clock, so runs started in the same
  // millisecond write to one card.
  std::string id = *card.id;
  if (!store->upsert(card, false)) return;
  demo_step(std::move(store), std::move(timer), std::move(id), 1);
}

void start_demo(App& app, std::shared_ptr<ActivityStore> store) {
  AsyncRuntime& runtime = app.runtime();
  runtime.spawn([&runtime, store = std::move(store)]() mutable {
    send_demo_activities(std::move(store), [&runtime](std::chrono::milliseconds delay, std::function<void()> task) {
      runtime.spawn_after(delay, std::move(task));
    });
  });
}

} // namespace pivra
