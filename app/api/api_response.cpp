/*
 * Builds the answers that routes and refusals return. api_error and api_field_error both go
 * through api_error_response, which writes the JSON body and hands it to json_response. None of
 * the builders sets allow, so a 405 needs it filled in afterwards.
 */
#include "app/api/api_response.h"

#include "core/json/json_writer.h"

namespace pivra {

ApiResponse json_response(unsigned status, std::string body) {
  return ApiResponse{status, std::string(kJsonContentType), std::move(body), {}};
}

ApiResponse plain_text_response(unsigned status, std::string body) {
  return ApiResponse{status, std::string(kPlainTextContentType), std::move(body), {}};
}

ApiResponse empty_response(unsigned status) { return ApiResponse{status, {}, {}, {}}; }

ApiResponse api_error_response(unsigned status, std::string_view error,
                               std::optional<std::string_view> field) {
  JsonWriter body;
  body.begin_object();
  body.key("error");
  body.string(error);
  // Presence counts, not content: a given but empty name is still written as a field.
  if (field) {
    body.key("field");
    body.string(*field);
  }
  body.end_object();
  return json_response(status, body.take());
}

ApiResponse api_error(unsigned status, std::string_view message) {
  return api_error_response(status, message, std::nullopt);
}

ApiResponse api_field_error(std::string_view message, std::string_view field) {
  return api_error_response(422, message, field);
}

}  // namespace pivra
