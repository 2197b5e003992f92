/*
 * Runs the media type check over a table of accepted values and a table of refused ones, printing
 * the value that fails.
 */
#include "app/api/json_content_type.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(JsonContentType, AcceptsJsonAndJsonSuffixWithParameters) {
  for (const char* value : {"application/json", "application/json; charset=utf-8",
                            "Application/JSON", "application/json;charset=\"utf-8\"",
                            "application/vnd.pivra+json", "application/problem+json; q=1"}) {
    EXPECT_TRUE(is_json_content_type(value)) << value;
  }
}

TEST(JsonContentType, RefusesOtherOrMalformedTypes) {
  // A shared prefix is not enough: "jsonx" and "json-seq" neither equal "json" nor end in "+json".
  // "; charset" fails for want of "=", and "garbage" because parameters must start with ";".
  for (const char* value : {"", "text/plain", "text/json", "application/jsonx",
                            "application/json-seq", "application", "application/",
                            "json", "application/json; charset", "application/json garbage",
                            "application/x-www-form-urlencoded", "multipart/form-data"}) {
    EXPECT_FALSE(is_json_content_type(value)) << value;
  }
}

}  // namespace
}  // namespace pivra
