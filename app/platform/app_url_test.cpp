/*
 * Checks the address rules with tables of accepted and refused addresses, each tested for both its
 * verdict and its path.
 */
#include "app/platform/app_url.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

TEST(AppUrl, OnlyTheApplicationsOwnOriginIsAPage) {
  struct Case {
    const char* url;
    bool ours;
    const char* path;
  };
  // The near misses matter most: the bare origin lacks the slash, and a longer host or a port puts
  // another character where the slash must be.
  const Case cases[] = {
      {"pivra://localhost/index.html", true, "/index.html"},
      {"PIVRA://LocalHost/assets/a.js?v=1#top", true, "/assets/a.js"},
      {"pivra://localhost/", true, "/"},
      {"pivra://localhost", false, ""},
      {"pivra://localhost.example/index.html", false, ""},
      {"pivra://localhost:8080/index.html", false, ""},
      {"pivra://evil/index.html", false, ""},
      {"http://localhost/index.html", false, ""},
      {"https://example.com/", false, ""},
      {"about:blank", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_app_url(c.url), c.ours) << c.url;
    EXPECT_EQ(app_url_path(c.url), c.path) << c.url;
  }
  EXPECT_EQ(app_page_url("settings.html"), "pivra://localhost/settings.html");
}

TEST(AppUrl, OnlyWebMailAndTelephoneLinksGoToTheDesktop) {
  for (const char* url : {"https://example.com", "HTTP://example.com/x", "mailto:a@b.c", "tel:+100"}) {
    EXPECT_TRUE(is_external_link(url)) << url;
  }
  // The application's own pages are refused here as well, since they belong in the web view.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "pivra://localhost/x", "ftp://a", "data:,x"}) {
    EXPECT_FALSE(is_external_link(url)) << url;
  }
}

} // namespace
} // namespace pivra
