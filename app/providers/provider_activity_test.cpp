/*
 * Writes media cards through upsert_provider_activity into a fresh store and compares both the
 * stored card and the captured standard error.
 */
#include "app/providers/provider_activity.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

ActivityInput media_card(std::string title) {
  ActivityInput card;
  card.id = "pivra.media";
  card.source = "pivra.media";
  card.title = std::move(title);
  card.template_ = ActivityTemplate::media;
  card.media = Media{};
  return card;
}

TEST(UpsertProviderActivity, WritesAsABuiltInProducerAndLogsOneLinePerRefusal) {
  ActivityStore store;
  testing::internal::CaptureStderr();
  upsert_provider_activity(store, media_card("Song"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::optional<Activity> written = store.get("pivra.media");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->title, "Song");
  EXPECT_EQ(written->template_, ActivityTemplate::media);

  testing::internal::CaptureStderr();
  // One title is empty and the other is one character over the limit of 120. Each refusal must
  // give its own line, in call order.
  upsert_provider_activity(store, media_card(""));
  upsert_provider_activity(store, media_card(std::string(121, 'x')));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[pivra] provider activity rejected: title: must not be empty\n"
            "[pivra] provider activity rejected: title: must be at most 120 characters\n");
  // A refused card must leave the one already stored under the same id untouched.
  EXPECT_EQ(store.get("pivra.media")->title, "Song");
}

} // namespace
} // namespace pivra
