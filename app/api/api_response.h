#pragma once
// The answer a route or a refusal produces, kept free of the HTTP library so
// that handlers and their tests need none of it.

#include <optional>
#include <string>
#include <string_view>

namespace pivra {

struct ApiResponse {
  unsigned status = 200;
  std::string content_type;  // empty: no Content-Type header
  std::string body;
  std::string allow;  // empty: no Allow header
};

inline constexpr std::string_view kJsonContentType = "application/json";
inline constexpr std::string_view kPlainTextContentType = "text/plain; charset=utf-8";

ApiResponse json_response(unsigned status, std::string body);
ApiResponse plain_text_response(unsigned status, std::string body);
ApiResponse empty_response(unsigned status);

// Error bodies are {"error":...,"field":...}, field only when one input is at fault.
ApiResponse api_error_response(unsigned status, std::string_view error,
                               std::optional<std::string_view> field);
ApiResponse api_error(unsigned status, std::string_view message);
ApiResponse api_field_error(std::string_view message, std::string_view field);

}  // namespace pivra
