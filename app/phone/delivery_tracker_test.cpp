/*
 * Checks which notifications become tracking cards, with which title and progress, and how arrival
 * estimates are read. The first test sends a table of notifications through track_delivery, and
 * the second gives short texts straight to find_arrival_estimate. In both tables an empty optional
 * stands for a result that must not be there.
 */
#include "app/phone/delivery_tracker.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pivra {
namespace {

// With the defaults there is no progress and no ongoing mark, so such a notification needs a stage
// word to become a card.
PhoneMessage::Notification notification(std::string app, std::string title, std::string text,
                                        std::optional<double> progress = std::nullopt, bool ongoing = false) {
  return {"n1", std::move(app), std::move(title), std::move(text), progress, ongoing, false};
}

TEST(DeliveryTracker, ApplicationsStagesAndEstimates) {
  struct Case {
    const char* name;
    PhoneMessage::Notification n;
    std::optional<std::string> title;  // nothing: not a tracking notification
    // Left empty for delivered and cancelled orders, whose cards must carry no progress. Where no
    // card is expected it is not compared.
    std::optional<double> progress = std::nullopt;
  };
  const Case cases[] = {
      {"a three-letter row followed by a word", notification("Ola Cabs", "", "Your ride started"),
       "Ola Cabs \xC2\xB7 On your ride", 0.75},
      {"the same letters glued to more", notification("Olamart", "", "Your ride started"), std::nullopt},
      {"a three-letter row before a colon", notification("kfc: India", "", "Order placed"),
       "kfc: India \xC2\xB7 Order placed", 0.12},
      {"a longer row anywhere in the name", notification("My Swiggy App", "", "Order placed"),
       "My Swiggy App \xC2\xB7 Order placed", 0.12},
      {"an unknown application", notification("Trello", "", "Out for delivery"), std::nullopt},
      {"known, no stage word, not ongoing", notification("Blinkit", "Blinkit", "New offers inside"), std::nullopt},
      {"known, no stage word, with progress", notification("Blinkit", "", "", 0.5), "Blinkit \xC2\xB7 On the way", 0.5},
      {"a progress above 1 is the phone's mistake", notification("Blinkit", "", "", 1.5), "Blinkit \xC2\xB7 On the way",
       0.75},
      {"a ten-digit estimate is none", notification("Swiggy", "", "Arriving, order 1234567890 min"),
       "Swiggy \xC2\xB7 Arriving", 0.92},
      {"a range with spaces", notification("Zomato", "", "Arriving in 10 - 15 minutes"),
       "Zomato \xC2\xB7 On the way \xC2\xB7 10-15 min", 0.75},
      {"an estimate of 5 stays arriving", notification("Zomato", "", "Arriving in 5-9 mins"),
       "Zomato \xC2\xB7 Arriving in 5-9 min", 0.92},
      {"a ride's estimate keeps the stage title", notification("Rapido", "", "Captain nearby, 2 mins"),
       "Rapido \xC2\xB7 Driver has arrived \xC2\xB7 2 min", 0.92},
      {"an estimate is dropped once delivered", notification("Zepto", "", "Delivered in 9 mins!"),
       "Zepto \xC2\xB7 Delivered"},
      {"cancelled is tested first", notification("Swiggy", "Refund", "Order delivered late, refund started"),
       "Swiggy \xC2\xB7 Cancelled"},
      {"a ride being looked for", notification("Uber", "", "Looking for a driver"), "Uber \xC2\xB7 Finding a ride", 0.12},
      {"a packed parcel", notification("Flipkart", "", "Your item is packed"), "Flipkart \xC2\xB7 Packing your order",
       0.35},
      {"a picked-up meal", notification("Swiggy", "", "Ravi has picked up your order"), "Swiggy \xC2\xB7 Picked up", 0.6},
      {"capitals and non-Latin letters are lower-cased fully", notification("SWIGGY \xC4\xB0", "", "ON THE WAY"),
       "SWIGGY \xC4\xB0 \xC2\xB7 On the way", 0.75},
  };
  for (const Case& c : cases) {
    const auto card = track_delivery(c.n, c.n.app, "dev");
    // Ends the test on a mismatch, so that the title read below is known to exist whenever there
    // is a card.
    ASSERT_EQ(card.has_value(), c.title.has_value()) << c.name;
    if (!card) continue;
    EXPECT_EQ(card->title, *c.title) << c.name;
    // Exact comparison holds because the value is either the same literal as in the stage's look
    // or the phone's own number passed on unchanged.
    EXPECT_EQ(card->progress, c.progress) << c.name;
  }
}

TEST(DeliveryTracker, EstimatesNeedDigitsRightBeforeMin) {
  // Each text comes with its expected estimate. "12 hours" fails for want of "min", and "9 x 4
  // min" shows that the search goes on past a number that does not fit.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"in 12 mins", "12 min"}, {"12min", "12 min"}, {"10 - 15 minutes", "10-15 min"}, {"10- min", "10 min"},
      {"a1 5 min", "15 min"}, {"12 hours", std::nullopt}, {"12345678 min", std::nullopt},
      {"in 7 mi", std::nullopt}, {"9 x 4 min", "4 min"},
  };
  for (const auto& [text, estimate] : cases) EXPECT_EQ(find_arrival_estimate(text), estimate) << text;
}

} // namespace
} // namespace pivra
