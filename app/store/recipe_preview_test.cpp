/*
 * Checks the preview path piece by piece: id filtering, JSON reading, the card that reaches the
 * store, the store's refusals and the countdown's overflow bound. Where stored times matter, a
 * fake clock starting at 1000 ms makes them exact, moving only when the test advances it.
 */
#include "app/store/recipe_preview.h"

#include <gtest/gtest.h>

#include "app/store/store_test_support.h"
#include "core/json/json_parser.h"

namespace pivra {
namespace {

using test::FakeClock;

JsonResult<RecipePreview> parse(std::string_view text) { return read_json(text, read_recipe_preview); }

TEST(RecipePreview, IdKeepsOnlyLettersDigitsAndDashesUpToThirtyTwo) {
  // The spaced id has 35 letters and digits; the 32nd kept is "5", so the limit must count kept
  // characters. The bytes of "é" fail the ASCII ranges, leaving the bare prefix.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"run cmd_with live-card", "recipe.runcmdwithlive-card"},
      {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "recipe.abcdefghijklmnopqrstuvwxyz012345"},
      {"a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8",
       "recipe.abcdefghijklmnopqrstuvwxyz012345"},
      {"._: é", "recipe."},
      {"", "recipe."},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(recipe_preview_id(given), expected) << given;
}

TEST(RecipePreview, ReaderIgnoresUnknownKeysAndRefusesRepeatsAndMissingFields) {
  auto full = parse(R"({"id":"timer","title":"Tea","subtitle":null,"icon":"builtin:timer",
      "template":"countdown","state":"info","priority":"high","progress":0.5,"ends_in_secs":90,
      "command":"pivra timer 90"})");
  ASSERT_TRUE(full.ok()) << full.error().text();
  // subtitle stays unset here, so the JSON null must read like an absent key, and "command" must
  // leave no trace.
  RecipePreview expected;
  expected.id = "timer";
  expected.title = "Tea";
  expected.icon = "builtin:timer";
  expected.template_ = ActivityTemplate::countdown;
  expected.state = ActivityState::info;
  expected.priority = ActivityPriority::high;
  expected.progress = 0.5;
  expected.ends_in_secs = 90;
  EXPECT_EQ(*full, expected);

  const std::pair<std::string_view, std::string_view> refused[] = {
      {R"({"id":"a","title":"b","title":"c"})", "duplicate field `title`"},
      {R"({"id":"a"})", "missing field `title`"},
      {R"({"title":"b"})", "missing field `id`"},
      {R"({"id":"a","title":"b","ends_in_secs":-1})", "invalid value"},
  };
  for (const auto& [text, message] : refused) {
    auto result = parse(text);
    ASSERT_FALSE(result.ok()) << text;
    // Matches only part of the message, so the wording around it may change.
    EXPECT_NE(result.error().message.find(message), std::string::npos) << result.error().message;
  }
}

TEST(RecipePreview, BecomesAnEightSecondCardOfTheRecipeSource) {
  FakeClock clock;
  ActivityStore store(clock.clock());
  RecipePreview preview;
  preview.id = "my timer";
  preview.title = "Tea";
  preview.template_ = ActivityTemplate::countdown;
  preview.ends_in_secs = 90;
  ASSERT_TRUE(preview_recipe(store, preview).ok());

  auto card = store.get("recipe.mytimer");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->source, "recipe");
  // 90 seconds after the clock's 1000 ms; the 8-second life runs out first, so the card expires
  // before its countdown ends.
  EXPECT_EQ(card->ends_at, 1000u + 90000u);
  EXPECT_EQ(card->expires_at, 1000u + 8000u);
  EXPECT_FALSE(card->started_at);
  EXPECT_TRUE(card->actions.empty());
  EXPECT_EQ(card->state, ActivityState::active);
  EXPECT_EQ(card->priority, ActivityPriority::normal);

  // Calling again replaces the same card and restarts its life.
  clock.advance(5000);
  ASSERT_TRUE(preview_recipe(store, preview).ok());
  card = store.get("recipe.mytimer");
  // created_at stays at the first write, while expiry counts from the second, at 1000 + 5000 =
  // 6000 ms.
  EXPECT_EQ(card->created_at, 1000u);
  EXPECT_EQ(card->expires_at, 6000u + 8000u);
  EXPECT_EQ(store.list().size(), 1u);
}

TEST(RecipePreview, IsCheckedAsTheApplicationsOwnWrite) {
  ActivityStore store;
  RecipePreview countdown;
  countdown.id = "c";
  countdown.title = "Countdown";
  countdown.template_ = ActivityTemplate::countdown;
  // Without ends_in_secs the input has no ends_at, so the store refuses it and preview_recipe
  // passes that error on.
  auto refused = preview_recipe(store, countdown);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "ends_at: countdown activities need ends_at (milliseconds since epoch)");

  RecipePreview media;
  media.id = "m";
  media.title = "Now playing";
  media.template_ = ActivityTemplate::media;
  // No media is set, yet the write passes, unlike the countdown above.
  EXPECT_TRUE(preview_recipe(store, media).ok());
}

TEST(RecipePreview, HugeCountdownEndsAtTheEndOfTimeInsteadOfWrapping) {
  RecipePreview preview;
  preview.id = "x";
  preview.title = "Far";
  // About a hundred times the largest count that fits, so multiplying by 1000 would wrap.
  preview.ends_in_secs = std::numeric_limits<std::uint64_t>::max() / 10;
  auto input = recipe_preview_input(preview, 1000);
  EXPECT_EQ(input.ends_at, std::numeric_limits<std::uint64_t>::max());
}

} // namespace
} // namespace pivra
