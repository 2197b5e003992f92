#pragma once
// The developer page's recipe preview: the card a recipe would produce, put
// on the island for a few seconds as the application's own write (so the
// rules for outside programs do not apply).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/store/activity_store.h"
#include "core/activity/activity.h"
#include "core/json/json_reader.h"

namespace pivra {

inline constexpr std::string_view kRecipePreviewSource = "recipe";
inline constexpr double kRecipePreviewTtlSecs = 8;

struct RecipePreview {
  std::string id;
  std::string title;
  std::optional<std::string> subtitle;
  std::optional<std::string> icon;
  std::optional<ActivityTemplate> template_;
  std::optional<ActivityState> state;
  std::optional<ActivityPriority> priority;
  std::optional<double> progress;
  std::optional<std::uint64_t> ends_in_secs;
  bool operator==(const RecipePreview&) const = default;
};

// Keys outside the record are ignored; a repeated key or a missing id or
// title is refused with the JSON reader's message.
JsonResult<RecipePreview> read_recipe_preview(const JsonValue& value);

// "recipe." and the first 32 ASCII letters, digits and '-' of the id; every
// other character is dropped.
std::string recipe_preview_id(std::string_view preview_id);

// The input the preview becomes at `now`: no times but the countdown end,
// no actions, no media, an 8-second life.
ActivityInput recipe_preview_input(const RecipePreview& preview, std::uint64_t now);

// Writes the preview card; the store's refusal when it is invalid.
Result<void, StoreError> preview_recipe(ActivityStore& store, const RecipePreview& preview);

} // namespace pivra
