#pragma once
// Writes JSON text the way the settings file and the pages expect it:
// two-space pretty printing or compact, and floating-point numbers that
// always show a fractional part (0.0, 48.5), never an exponent.

#include <string>

#include <nlohmann/json.hpp>

#include "core/json/json_layout.h"

namespace pivra {

std::string write_json_text(const nlohmann::ordered_json& value, JsonLayout layout);

} // namespace pivra
