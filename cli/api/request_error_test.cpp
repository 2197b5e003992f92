/*
 * Pins the exact sentence for each kind of failure: a not-running detail stands in parentheses
 * before the advice, a rejection shows its status before the message, and any other message comes
 * back unchanged. Details with parentheses or colons of their own must pass through untouched.
 */
#include "cli/api/request_error.h"

#include <gtest/gtest.h>

namespace pivra::cli {
namespace {

TEST(RequestError, TextOfEachKind) {
  EXPECT_EQ(RequestError::not_running("/data/api.json not found").text(),
            "Pivra does not seem to be running (/data/api.json not found). Start the Pivra app and try again.");
  EXPECT_EQ(RequestError::rejected(401, "missing or invalid token (see /home/me/.config/Pivra/api.json)").text(),
            "Pivra rejected the request (401): missing or invalid token (see /home/me/.config/Pivra/api.json)");
  EXPECT_EQ(RequestError::rejected(422, "title: must not be empty").text(),
            "Pivra rejected the request (422): title: must not be empty");
  EXPECT_EQ(RequestError::other("Failed to read JSON: trailing characters").text(),
            "Failed to read JSON: trailing characters");
}

} // namespace
} // namespace pivra::cli
