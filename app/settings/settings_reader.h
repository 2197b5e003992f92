#pragma once
// Reading a settings record from a parsed JSON document: missing keys take
// their defaults, unknown keys are skipped, and any value of the wrong type
// fails the whole read.

#include <nlohmann/json.hpp>

#include "app/settings/settings.h"
#include "core/base/result.h"

namespace pivra {

// The record is not normalised; callers do that. The error names the key path
// of the first value that did not read.
Result<Settings> read_settings(const nlohmann::ordered_json& document);

} // namespace pivra
