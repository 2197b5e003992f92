// Calendar links to addresses, and addresses to feeds: every sentence the
// settings page can show for a link, through the fake client and through
// the real one against a loopback HTTPS server.

#include "app/providers/meetings/feed_source.h"

#include <string>

#include <gtest/gtest.h>

#include "app/http/fake_http.h"
#include "app/http/http_agent.h"
#include "app/providers/meetings/feed_link.h"
#include "core/calendar/content_lines.h"
#include "core/testing/https_test_server.h"

namespace pivra {
namespace {

using test::TestHttpsServer;

// Two events, at 09:00 and 10:00 UTC. The fetch tests expect these bytes back unchanged, and the
// reader test counts both events, so an edit here has to keep that count in step.
const std::string kFeed =
    "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260309T090000Z\r\nSUMMARY:Stand-up\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20260309T100000Z\r\nSUMMARY:Review\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// The address to download, or the error sentence.
std::string normalized(std::string_view link) {
  // Success and failure share one string, so a table row can expect either; the "error: " prefix
  // keeps a sentence from passing for an address.
  Result<std::string> address = normalize_feed_link(link);
  return address ? *address : "error: " + address.error().message;
}

TEST(NormalizeFeedLink, WebcalBecomesHttpsAndOnlyWebAddressesPass) {
  const std::string blank = "error: " + std::string(kBlankLinkError);
  const std::string not_web = "error: " + std::string(kNotWebLinkError);
  const std::string incomplete = "error: " + std::string(kIncompleteLinkError);
  const struct {
    std::string link;
    std::string expected;
  } cases[] = {
      {"https://calendar.example/cal.ics", "https://calendar.example/cal.ics"},
      {"  http://calendar.example/cal.ics\n", "http://calendar.example/cal.ics"},
      {"WEBCAL://Calendar.Example/Secret/Basic.ics", "https://Calendar.Example/Secret/Basic.ics"},
      {"webcals://calendar.example/a.ics?x=Y", "https://calendar.example/a.ics?x=Y"},
      {"HTTPS://calendar.example", "HTTPS://calendar.example"},
      {"", blank},
      {" \t\u00A0", blank},
      {"ftp://calendar.example/cal.ics", not_web},
      {"file:///home/me/cal.ics", not_web},
      {"/home/me/cal.ics", not_web},
      {"calendar.example/cal.ics", not_web},
      {"webcal:calendar.example", not_web},
      {"https://", incomplete},
      {"webcal://", incomplete},
      {"https:///cal.ics", incomplete},
      {"https://?secret", incomplete},
      {"https://calendar.example/my cal.ics", incomplete},
      {"https://calendar.example/a\u00A0b.ics", incomplete},
      {"https://calendar.example/a\u2003b.ics", incomplete},
  };
  // The link is streamed into the message because rows have no names; without it a failure would
  // not tell which input broke.
  for (const auto& c : cases) EXPECT_EQ(normalized(c.link), c.expected) << c.link;
}

// The body, or the error sentence.
std::string fetched(FeedSource& source, const std::string& address) {
  // An empty body comes back as "", which stays distinct from a failure because of the prefix.
  Result<std::string> body = source.fetch_feed(address);
  return body ? *body : "error: " + body.error().message;
}

// Rows with status 0 stand for requests that got no answer: fetch_feed drops the transport's own
// text and gives one sentence for a failed lookup and a timeout alike. 402 lies between the codes
// that mean "not found" and shows that its neighbours are not swept in. In the last two bodies
// \xE9 is followed by a carriage return and \xC3 by nothing, so neither completes a UTF-8
// character; both bodies are far below the limit, so no cut removes the bad byte and the whole
// feed fails.
TEST(HttpFeedSource, AnswersBecomeTheSentencesOfTheSettingsPage) {
  FakeHttp http;
  const struct {
    FakeHttpAnswer answer;
    std::string expected;
  } cases[] = {
      {{200, kFeed}, kFeed},
      {{200, ""}, ""},
      {{0, "", "Could not resolve host: calendar.example"}, "error: " + std::string(kFeedUnreachableError)},
      {{0, "", "Operation timed out after 20000 milliseconds"}, "error: " + std::string(kFeedUnreachableError)},
      {{401, ""}, "error: " + std::string(kFeedNotFoundError)},
      {{403, ""}, "error: " + std::string(kFeedNotFoundError)},
      {{404, "<html>gone</html>"}, "error: " + std::string(kFeedNotFoundError)},
      {{402, ""}, "error: The calendar server answered 402."},
      {{500, ""}, "error: The calendar server answered 500."},
      {{503, ""}, "error: The calendar server answered 503."},
      {{200, "BEGIN:VCALENDAR\r\nSUMMARY:caf\xE9\r\n"}, "error: " + std::string(kFeedUnreadableError)},
      {{200, "BEGIN:VCALENDAR\r\nSUMMARY:\xC3"}, "error: " + std::string(kFeedUnreadableError)},
  };
  // One source serves all the rows, since fetch_feed makes a new client for each download and
  // keeps nothing between them.
  HttpFeedSource source(http.maker());
  for (const auto& c : cases) {
    http.answer("https://calendar.example/cal.ics", c.answer);
    EXPECT_EQ(fetched(source, "https://calendar.example/cal.ics"), c.expected) << c.answer.status;
  }
  // The first request stands for all of them. fetch_feed sets the time limit itself but leaves the
  // schemes alone, so the second expectation pins the default of HttpRequest, which plain http
  // links depend on.
  const std::vector<HttpRequest> requests = http.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].time_limit, kFeedTimeLimit);
  EXPECT_EQ(requests[0].schemes, HttpSchemes::http_and_https);

  // The source already holds its maker, so this failure arises inside fetch_feed, before any
  // request is sent. The maker's text about TLS must not reach the settings page.
  http.fail_to_make("TLS is unavailable: no such file");
  EXPECT_EQ(fetched(source, "https://calendar.example/cal.ics"), "error: " + std::string(kFeedUnreachableError));
}

// Three bodies around the limit of 20971520 bytes: a character across it, an exact fit, and bad
// bytes beyond it.
TEST(HttpFeedSource, ReadsAtMostTwentyMebibytesWithoutSplittingACharacter) {
  FakeHttp http;
  HttpFeedSource source(http.maker());
  // "é" straddles the limit: the cut leaves it out instead of failing the feed.
  std::string straddling(kMaxFeedBytes - 1, 'a');
  // The two bytes land at offsets 20971519 and 20971520. fetch_feed keeps one byte past the limit,
  // so it holds the complete character when it cuts, and cutting back to the limit drops both
  // bytes.
  straddling += "\xC3\xA9";
  // More input after the character makes the body overrun what fetch_feed keeps, so the stream has
  // to be stopped early.
  straddling += std::string(1000, 'b');
  http.answer("https://calendar.example/big.ics", {200, straddling});
  Result<std::string> cut = source.fetch_feed("https://calendar.example/big.ics");
  ASSERT_TRUE(cut) << cut.error().message;
  EXPECT_EQ(cut->size(), kMaxFeedBytes - 1);

  // A body of exactly the limit never sets the cut flag, so it must come back whole; an off-by-one
  // in the comparison would show here.
  std::string exact(kMaxFeedBytes, 'a');
  http.answer("https://calendar.example/exact.ics", {200, exact});
  Result<std::string> whole = source.fetch_feed("https://calendar.example/exact.ics");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), kMaxFeedBytes);

  // Bytes past the limit are never read, bad or not.
  std::string tail_broken(kMaxFeedBytes + 1, 'a');
  // The bad bytes begin one past the last byte fetch_feed keeps. If they got into the body, the
  // UTF-8 check would fail the feed; instead only the one extra 'a' is dropped.
  tail_broken += "\xFF\xFF";
  http.answer("https://calendar.example/tail.ics", {200, tail_broken});
  Result<std::string> tail = source.fetch_feed("https://calendar.example/tail.ics");
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->size(), kMaxFeedBytes);
}

// A login page answered with status 200 is valid UTF-8 and passes fetch_feed, so read_feed_body is
// the step that has to refuse it.
TEST(ReadFeedBody, ALoginPageIsNotACalendar) {
  Result<CalendarFeed> page = read_feed_body("<!DOCTYPE html><html><body><form>Sign in</form></body></html>");
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().message, kNotACalendarError);
  Result<CalendarFeed> feed = read_feed_body(kFeed);
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->events.size(), 2u);
}

// Runs the whole path from link to body over TLS, with the real client in place of the fake.
TEST(HttpFeedSource, DownloadsWebcalLinksOverHttpsFromARealServer) {
  TestHttpsServer server([](const test::TestRequest& request, test::TestResponse& response) {
    if (request.path() == "/Secret/basic.ics") {
      response.send({200, kFeed, {{"Content-Type", "text/calendar"}}});
    } else if (request.path() == "/to-ftp") {
      response.send({302, "", {{"Location", "ftp://127.0.0.1/cal.ics"}}});
    } else if (request.path() == "/broken") {
      response.send({500, "oops"});
    } else {
      response.send({404, "not here"});
    }
  });
  // Stops the test here with the server's own error, since the port and addresses below need a
  // running server.
  ASSERT_TRUE(server.running()) << server.error();
  // The client is given the test server's CA file so that it can verify the certificate; the
  // downloads below depend on that.
  HttpFeedSource source(http_agent_maker({.trusted_ca_file = server.ca_file()}));
  const std::string host = "127.0.0.1:" + std::to_string(server.port());

  // The upper-case scheme has to become https while the capital in "/Secret" survives. The handler
  // compares paths exactly, so a lowered path would get 404.
  Result<std::string> address = normalize_feed_link("WEBCAL://" + host + "/Secret/basic.ics");
  ASSERT_TRUE(address);
  EXPECT_EQ(fetched(source, *address), kFeed);
  // These two checks look at the newest request, so they must come before the fetches below.
  EXPECT_EQ(server.requests().back().target, "/Secret/basic.ics");
  EXPECT_EQ(server.requests().back().header("user-agent"), http_user_agent());

  EXPECT_EQ(fetched(source, server.url("/missing.ics")), "error: " + std::string(kFeedNotFoundError));
  EXPECT_EQ(fetched(source, server.url("/broken")), "error: The calendar server answered 500.");
  // The redirect to ftp must fail without a status. Reported as a plain 302, it would give the
  // "answered 302" sentence instead.
  EXPECT_EQ(fetched(source, server.url("/to-ftp")), "error: " + std::string(kFeedUnreachableError));
  // Plain http to a TLS server gets no answer it can read.
  EXPECT_EQ(fetched(source, "http://" + host + "/Secret/basic.ics"), "error: " + std::string(kFeedUnreachableError));
}

} // namespace
} // namespace pivra
