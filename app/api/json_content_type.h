#pragma once

#include <string_view>

namespace pivra {

// True when the Content-Type value is a well-formed media type of type
// "application" whose subtype is "json" or ends in the suffix "+json";
// parameters such as charset are allowed. Names compare without case.
bool is_json_content_type(std::string_view value);

}  // namespace pivra
