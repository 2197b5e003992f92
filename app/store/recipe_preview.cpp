/*
 * Turns a JSON recipe preview into an activity and writes it to the store. read_recipe_preview
 * fills the record field by field; preview_recipe then takes the store's clock once, lets
 * recipe_preview_input map the record to an input, and upserts it under the id that
 * recipe_preview_id builds.
 */
#include "app/store/recipe_preview.h"

#include <limits>

namespace pivra {

namespace {

constexpr std::size_t kPreviewIdChars = 32;

bool is_preview_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

} // namespace

JsonResult<RecipePreview> read_recipe_preview(const JsonValue& value) {
  static constexpr std::string_view kKeys[] = {"id",    "title",    "subtitle", "icon",        "template",
                                               "state", "priority", "progress", "ends_in_secs"};
  JsonObjectReader r(value, "struct RecipePreview", kKeys, UnknownKeys::skip);
  RecipePreview preview;
  // The empty fallback only fills the field: a missing id or title still ends in a refusal, not in
  // a blank card.
  preview.id = r.get("id", Need::required, read_string).value_or("");
  preview.title = r.get("title", Need::required, read_string).value_or("");
  preview.subtitle = r.get("subtitle", Need::optional, read_string);
  preview.icon = r.get("icon", Need::optional, read_string);
  preview.template_ = r.get("template", Need::optional, enum_reader<ActivityTemplate>(template_names()));
  preview.state = r.get("state", Need::optional, enum_reader<ActivityState>(state_names()));
  preview.priority = r.get("priority", Need::optional, enum_reader<ActivityPriority>(priority_names()));
  preview.progress = r.get("progress", Need::optional, read_f64);
  preview.ends_in_secs = r.get("ends_in_secs", Need::optional, read_u64);
  return r.finish(std::move(preview));
}

std::string recipe_preview_id(std::string_view preview_id) {
  std::string id = "recipe.";
  std::size_t kept = 0;
  for (char c : preview_id) {
    // Counts kept characters, not positions, so dropped ones use up none of the 32. Ids that
    // differ only in dropped characters, such as "a b" and "ab", share one card.
    if (kept == kPreviewIdChars) break;
    if (!is_preview_id_char(c)) continue;
    id.push_back(c);
    ++kept;
  }
  return id;
}

ActivityInput recipe_preview_input(const RecipePreview& preview, std::uint64_t now) {
  ActivityInput input;
  input.id = recipe_preview_id(preview.id);
  input.source = std::string(kRecipePreviewSource);
  input.title = preview.title;
  input.subtitle = preview.subtitle;
  input.icon = preview.icon;
  input.template_ = preview.template_;
  input.state = preview.state;
  input.priority = preview.priority;
  input.progress = preview.progress;
  if (preview.ends_in_secs) {
    // A count of seconds too large to add ends at the end of time, not
    // wrapped around into the past.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t secs = *preview.ends_in_secs;
    // Dividing the room left keeps both the product and the sum in range. With now at 1000, 90
    // seconds give 1000 + 90000 = 91000.
    input.ends_at = secs > (limit - now) / 1000 ? limit : now + secs * 1000;
  }
  input.ttl = kRecipePreviewTtlSecs;
  return input;
}

Result<void, StoreError> preview_recipe(ActivityStore& store, const RecipePreview& preview) {
  auto written = store.upsert(recipe_preview_input(preview, store.now()), false);
  if (!written) return written.take_error();
  return {};
}

} // namespace pivra
