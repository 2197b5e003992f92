// Request bodies from the network: any bytes give an input, a patch or an
// error value, and a read input always validates without crashing.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/activity/activity_json.h"
#include "core/activity/activity_validation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (auto input = pivra::parse_activity_input(body)) {
        pivra::Activity activity;
        activity.id = input->id.value_or("x");
        activity.source = input->source.value_or("api");
        activity.title = input->title;
        activity.subtitle = input->subtitle;
        activity.icon = input->icon;
        activity.progress = input->progress;
        activity.actions = input->actions.value_or(std::vector<pivra::Action>{});
        activity.media = input->media;
        (void)pivra::validate_activity(activity, true);
        (void)pivra::expiry_from_ttl(0, input->ttl);
        (void)pivra::activity_to_json(activity);
    }
    (void)pivra::parse_activity_patch(body);
    return 0;
}
