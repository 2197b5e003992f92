#pragma once
// What a native command hands back: one JSON value, or one sentence that the
// page shows unchanged.

#include <string>

#include <nlohmann/json.hpp>

#include "core/base/result.h"

namespace pivra {

struct CommandError {
  std::string sentence;
  bool operator==(const CommandError&) const = default;
};

// The reply already written as compact JSON text, so that records with their
// own writers (settings, activities) are serialised exactly once.
struct JsonReply {
  std::string json;
  bool operator==(const JsonReply&) const = default;
};

using CommandResult = Result<JsonReply, CommandError>;

inline CommandResult reply_null() { return JsonReply{"null"}; }
inline CommandResult reply_value(const nlohmann::ordered_json& value) { return JsonReply{value.dump()}; }
inline CommandResult reply_json_text(std::string json) { return JsonReply{std::move(json)}; }
inline CommandResult command_failed(std::string sentence) { return CommandError{std::move(sentence)}; }

} // namespace pivra
