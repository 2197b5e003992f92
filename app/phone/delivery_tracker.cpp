/*
 * Turns a notification from a known delivery or ride application into a tracking card. The
 * application's name gives a category, the words of the title and text give a stage, and the two
 * together select the card's title, icon, progress, state and lifetime. An arrival estimate found
 * in the text joins the title and can move an arriving order back to being on the way. Nothing is
 * remembered between calls: the card id is built from the phone and the application's name, so
 * later notifications address the same card.
 */
#include "app/phone/delivery_tracker.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "app/phone/phone_cards.h"
#include "core/text/find_text.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// Rides have their own stage titles. Food and packages share theirs, apart from the one for
// preparing.
enum class Category { food, package, ride };

struct KnownApp {
  std::string_view name;
  Category category;
};

// Searched in this order: food, then packages, then rides.
constexpr std::array<KnownApp, 26> kKnownApps = {{
    {"swiggy", Category::food},       {"zomato", Category::food},       {"eatsure", Category::food},
    {"domino", Category::food},       {"pizza hut", Category::food},    {"kfc", Category::food},
    {"mcdonald", Category::food},     {"magicpin", Category::food},     {"blinkit", Category::package},
    {"zepto", Category::package},     {"instamart", Category::package}, {"bigbasket", Category::package},
    {"flipkart", Category::package},  {"amazon", Category::package},    {"myntra", Category::package},
    {"meesho", Category::package},    {"ajio", Category::package},      {"jiomart", Category::package},
    {"dunzo", Category::package},     {"porter", Category::package},    {"uber", Category::ride},
    {"ola", Category::ride},          {"rapido", Category::ride},       {"namma yatri", Category::ride},
    {"blusmart", Category::ride},     {"indrive", Category::ride},
}};

// Listed as an order passes through them, while kStageWords tests them in another order. The code
// compares stages for equality and does not rely on their order here.
enum class Stage { placed, preparing, picked_up, on_the_way, arriving, delivered, cancelled };

// The words are looked for in lower-cased text, so they must be written in lower case themselves.
struct StageWords {
  Stage stage;
  std::vector<std::string_view> words;
};

// Tested in this order; the first stage with a word in the text wins.
const std::array<StageWords, 7> kStageWords = {{
    {Stage::cancelled, {"cancelled", "canceled", "refund"}},
    {Stage::delivered,
     {"delivered", "has been delivered", "enjoy your meal", "ride completed", "trip completed", "you have reached",
      "rate your", "order completed"}},
    {Stage::arriving,
     {"arriving", "arrived", "is here", "reached your", "at your door", "nearby", "almost there", "around the corner",
      "at pickup", "has arrived"}},
    {Stage::on_the_way,
     {"on the way", "on its way", "out for delivery", "en route", "heading to you", "will reach", "mins away",
      "min away", "minutes away", "trip started", "ride started", "on route"}},
    {Stage::picked_up,
     {"picked up", "has picked", "dispatched", "shipped", "driver assigned", "captain assigned", "is coming to pick",
      "on the way to pick"}},
    {Stage::preparing, {"preparing", "being prepared", "packing", "packed", "accepted", "confirmed"}},
    {Stage::placed, {"order placed", "placed your order", "looking for", "finding a", "searching for a"}},
}};

// Expects a lower-cased name and accepts a row that is the whole name, that starts it before a
// space or colon, or, for longer rows, that stands anywhere in it. "ola cabs" matches "ola" by the
// space, and "my swiggy app" matches "swiggy" by its length.
std::optional<Category> known_app(std::string_view lower_app) {
  for (const KnownApp& row : kKnownApps) {
    const std::string_view name = row.name;
    if (lower_app == name) return row.category;
    // The size is compared first, so that the character after the row's name exists when it is
    // read.
    if (lower_app.size() > name.size() && lower_app.starts_with(name) &&
        (lower_app[name.size()] == ' ' || lower_app[name.size()] == ':'))
      return row.category;
    // Rows of up to four letters are left out because they turn up inside other words: "motorola"
    // contains "ola".
    if (name.size() > 4 && contains_text(lower_app, name)) return row.category;
  }
  return std::nullopt;
}

// Words match as parts of the text, so the order of the rows settles texts that fit several
// stages: "order delivered late, refund started" is cancelled, not delivered.
std::optional<Stage> stage_by_words(std::string_view lower_text) {
  for (const StageWords& stage : kStageWords)
    for (std::string_view word : stage.words)
      if (contains_text(lower_text, word)) return stage.stage;
  return std::nullopt;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && is_white_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && is_white_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The first number of an estimate, when it reads as a 32-bit count.
std::optional<std::uint32_t> first_minutes(std::string_view estimate) {
  // Cuts at the first hyphen or space: "10-15 min" gives "10", and so does "10 min".
  const std::string_view first = estimate.substr(0, estimate.find_first_of("- "));
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), value);
  // An empty piece, a character that is no digit and a number beyond 32 bits all end here, and the
  // caller then keeps its stage.
  if (error != std::errc() || end != first.data() + first.size()) return std::nullopt;
  return value;
}

// What a card shows for one stage. `progress` is empty for orders that have ended, and such cards
// use the status template instead of the progress one.
struct StageLook {
  std::string_view food_or_package;
  std::string_view ride;
  std::optional<double> progress;
  ActivityState state;
  ActivityPriority priority;
  ActivityTemplate template_;
  double ttl;
};

StageLook look_of(Stage stage, Category category) {
  switch (stage) {
    case Stage::placed:
      return {"Order placed", "Finding a ride", 0.12, ActivityState::active, ActivityPriority::normal,
              ActivityTemplate::progress, 10800};
    case Stage::preparing:
      return {category == Category::food ? "Preparing your order" : "Packing your order", "Packing your order", 0.35,
              ActivityState::active, ActivityPriority::normal, ActivityTemplate::progress, 10800};
    case Stage::picked_up:
      return {"Picked up", "Driver on the way", 0.6, ActivityState::active, ActivityPriority::normal,
              ActivityTemplate::progress, 10800};
    case Stage::on_the_way:
      return {"On the way", "On your ride", 0.75, ActivityState::active, ActivityPriority::normal,
              ActivityTemplate::progress, 10800};
    // The one stage that raises the card to a warning with high priority.
    case Stage::arriving:
      return {"Arriving", "Driver has arrived", 0.92, ActivityState::warning, ActivityPriority::high,
              ActivityTemplate::progress, 10800};
    case Stage::delivered:
      return {"Delivered", "Ride completed", std::nullopt, ActivityState::success, ActivityPriority::normal,
              ActivityTemplate::status, 600};
    // Leaves the switch for the return below it, which also gives the function a result on every
    // path.
    case Stage::cancelled:
      break;
  }
  return {"Cancelled", "Cancelled", std::nullopt, ActivityState::error, ActivityPriority::normal,
          ActivityTemplate::status, 600};
}

std::string_view icon_of(Category category) {
  switch (category) {
    case Category::food: return "builtin:food";
    case Category::package: return "builtin:package";
    case Category::ride: break;
  }
  return "builtin:car";
}

} // namespace

// Walks from one run of digits, hyphens and spaces to the next until one stands right before
// "min". For "10 - 15 minutes" the run is "10 - 15 ", which is trimmed and loses its inner spaces
// to become "10-15 min".
std::optional<std::string> find_arrival_estimate(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_ascii_digit(text[i]) || (i > 0 && is_ascii_digit(text[i - 1]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && (is_ascii_digit(text[end]) || text[end] == '-' || text[end] == ' ')) ++end;
    std::string_view candidate = trim_spaces(text.substr(i, end - i));
    while (!candidate.empty() && candidate.back() == '-') candidate.remove_suffix(1);
    // Taking off a trailing hyphen can bare another space, so the end is trimmed once more.
    candidate = trim_spaces(candidate);
    // The length is measured with inner spaces: "10 - 15" has exactly seven characters and passes,
    // "12345678" has eight and does not. `end` is at most the text's size, so substr gives an
    // empty piece there and does not throw.
    if (!candidate.empty() && candidate.size() <= 7 && text.substr(end, 3) == "min") {
      std::string estimate;
      for (char c : candidate)
        if (c != ' ') estimate += c;
      return estimate + " min";
    }
    // The run was not an estimate, so the search goes on behind it, and a later number can still
    // match.
    i = end;
  }
  return std::nullopt;
}

std::optional<ActivityInput> track_delivery(const PhoneMessage::Notification& notification, std::string_view app,
                                            std::string_view device_id) {
  const std::string lower_app = to_lower(app);
  const std::optional<Category> category = known_app(lower_app);
  if (!category) return std::nullopt;
  const std::string lower_text = to_lower(notification.title + " " + notification.text);
  const std::optional<Stage> by_words = stage_by_words(lower_text);
  // Without a stage word, a progress value or the ongoing mark is needed, which keeps offers and
  // other news of the application from becoming cards.
  if (!by_words && !notification.progress && !notification.ongoing) return std::nullopt;

  std::optional<std::string> estimate = find_arrival_estimate(lower_text);
  Stage stage = by_words.value_or(Stage::on_the_way);
  if (stage == Stage::arriving && estimate) {
    const std::optional<std::uint32_t> minutes = first_minutes(*estimate);
    // Uses the lower end of a range: "arriving in 10-15 min" becomes on the way, while "arriving
    // in 5-9 min" stays arriving.
    if (minutes && *minutes >= 6) stage = Stage::on_the_way;
  }
  // A time in such a text is no longer a wait: "delivered in 9 mins" tells how long it took.
  if (stage == Stage::delivered || stage == Stage::cancelled) estimate.reset();
  const StageLook look = look_of(stage, *category);
  const std::string_view stage_title = *category == Category::ride ? look.ride : look.food_or_package;

  ActivityInput card;
  // Built from the lower-cased name, so that "SWIGGY" and "Swiggy" share one card.
  card.id = phone_activity_id("d", device_id, lower_app);
  card.source = std::string(kPhoneSource);
  // A ride keeps its stage title, as in "Driver has arrived", and takes the last form with the
  // estimate behind it.
  if (estimate && stage == Stage::arriving && *category != Category::ride) {
    card.title = clip_card_text(fmt::format("{} \xC2\xB7 Arriving in {}", app, *estimate), 110);
  } else if (estimate) {
    card.title = clip_card_text(fmt::format("{} \xC2\xB7 {} \xC2\xB7 {}", app, stage_title, *estimate), 110);
  } else {
    card.title = clip_card_text(fmt::format("{} \xC2\xB7 {}", app, stage_title), 110);
  }
  const std::string_view title = trim_white_space(notification.title);
  const std::string_view text = trim_white_space(notification.text);
  std::string subtitle;
  if (!title.empty() && !text.empty()) {
    subtitle = fmt::format("{} \xC2\xB7 {}", title, text);
  } else if (!title.empty() || !text.empty()) {
    subtitle = std::string(title.empty() ? text : title);
  } else {
    subtitle = std::string(app);
  }
  card.subtitle = clip_card_text(subtitle, 230);
  card.icon = std::string(icon_of(*category));
  card.template_ = look.template_;
  card.state = look.state;
  card.priority = look.priority;
  if (look.progress) {
    const auto own = notification.progress;
    // The phone's own value counts from 0 to 1 inclusive. With 1.5 the stage's value is shown
    // instead, such as 0.75 for on the way.
    card.progress = own && *own >= 0.0 && *own <= 1.0 ? *own : *look.progress;
  }
  card.actions = std::vector<Action>{make_action("dismiss", "Dismiss on phone", true)};
  card.ttl = look.ttl;
  return card;
}

} // namespace pivra
