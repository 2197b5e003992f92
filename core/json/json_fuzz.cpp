// Any bytes must give a document or an error value, never a crash; a document
// must survive the conversion to nlohmann's value.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json/json_nlohmann.h"
#include "core/json/json_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto document = pivra::parse_json(text);
    if (document) (void)pivra::to_ordered_json(*document).dump();
    return 0;
}
