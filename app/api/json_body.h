#pragma once
// Reading a request body as one record: exactly one JSON value with only
// blanks after it (else a syntax refusal, 400) of the record's shape (else a
// data refusal, 422). The content type and the size were checked before.

#include <string_view>
#include <utility>

#include "app/api/json_rejection.h"
#include "core/base/result.h"
#include "core/json/json_reader.h"

namespace pivra {

JsonRejection json_body_rejection(const JsonError& error);

// `read` is a record reader of a parsed document (const JsonValue&).
template <class F>
auto read_json_body(std::string_view body, F&& read)
    -> Result<typename decltype(read(JsonValue{}))::value_type, JsonRejection> {
  auto document = parse_json(body);
  if (!document) return json_body_rejection(document.error());
  auto record = read(*document);
  if (!record) return json_body_rejection(record.error());
  return std::move(*record);
}

}  // namespace pivra
