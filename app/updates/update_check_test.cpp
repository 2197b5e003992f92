// The update check against a real HTTPS server on the loopback interface.

#include "app/updates/update_check.h"

#include <gtest/gtest.h>

#include "app/updates/update_cards.h"
#include "app/updates/update_test_support.h"

namespace pivra {
namespace {

using test::TestHttpsServer;
using test::TestReply;
using test::UpdateFixture;

const std::string kInstaller060 =
    R"({"name":"Pivra-Setup-0.6.0.exe","browser_download_url":"https://dl.test/0.6.0.exe","size":1234})";

std::string release(const std::string& tag, const std::string& assets, const std::string& extra = "") {
  return R"({"tag_name":)" + tag + extra + R"(,"assets":)" + assets + "}";
}

std::string failed(const std::string& why) { return "Could not check for updates: " + why + "."; }

struct CheckCase {
  std::string name;
  TestReply reply;
  std::optional<std::string> latest;
  bool available;
  std::string message;
  std::optional<UpdateAsset> asset = std::nullopt;  // the known update's, when available
};

TEST(UpdateCheck, RepliesOfTheService) {
  const std::string form_wrong = failed("the update information is not in the expected form");
  const std::vector<CheckCase> cases = {
      {"not-found", {404, "gone"}, std::nullopt, false, "Pivra is up to date."},
      {"same", {200, release(R"("v0.5.2")", "[]")}, "0.5.2", false, "Pivra is up to date."},
      {"no-assets", {200, R"({"tag_name":"v0.6.0"})"}, std::nullopt, false, form_wrong},
      {"assets-not-array", {200, release(R"("v0.6.0")", "{}")}, std::nullopt, false, form_wrong},
      {"tag-not-text", {200, release("6", "[]")}, std::nullopt, false, form_wrong},
      {"not-json", {200, "<html>"}, std::nullopt, false, form_wrong},
      {"json-array", {200, "[1]"}, std::nullopt, false, form_wrong},
      {"deep", {200, std::string(100000, '[') + std::string(100000, ']')}, std::nullopt, false, form_wrong},
      {"bad-utf8", {200, release("\"v0.6.0\xff\"", "[]")}, std::nullopt, false, form_wrong},
      {"only-zip",
       {200, release(R"("0.6.0")", R"([{"name":"Pivra-Setup-0.6.0.zip","browser_download_url":"https://x","size":1}])")},
       "0.6.0", false, "Pivra is up to date."},
      {"newer",
       {200, release(R"(" vv0.6.0 ")", "[" + kInstaller060 + "]", R"(,"body":"  Notes\n")")},
       "0.6.0", true, "Pivra 0.6.0 is available.", UpdateAsset{"Pivra-Setup-0.6.0.exe", "https://dl.test/0.6.0.exe", 1234}},
      {"first-qualifying",
       {200, release(R"("v0.6.0")", R"([1,{"name":"x"},{"name":"Pivra-Setup-0.7.0.exe","browser_download_url":"https://a"},)" +
                                         kInstaller060 + "]")},
       "0.6.0", true, "Pivra 0.6.0 is available.", UpdateAsset{"Pivra-Setup-0.7.0.exe", "https://a", 0}},
      {"size-not-whole",
       {200, release(R"("v0.6.0")",
                     R"([{"name":"Pivra-Setup-0.6.0.exe","browser_download_url":"https://a","size":-5}])")},
       "0.6.0", true, "Pivra 0.6.0 is available.", UpdateAsset{"Pivra-Setup-0.6.0.exe", "https://a", 0}},
      {"older", {200, release(R"("v0.5.1")", "[" + kInstaller060 + "]")}, "0.5.1", false, "Pivra is up to date."},
      {"unparsable", {200, release(R"("0.6.0-beta")", "[" + kInstaller060 + "]")}, "0.6.0-beta", false,
       "Pivra is up to date."},
      {"control-characters", {200, release(R"("v0.6\u0001.0")", "[" + kInstaller060 + "]")}, "0.6\x01.0", false,
       "Pivra is up to date."},
      {"control-notes", {200, release(R"("v0.6.0")", "[" + kInstaller060 + "]", R"(,"body":"\u0007Ring\u0000\n")")},
       "0.6.0", true, "Pivra 0.6.0 is available.", UpdateAsset{"Pivra-Setup-0.6.0.exe", "https://dl.test/0.6.0.exe", 1234}},
      {"empty-tag", {200, release(R"("  v ")", "[]")}, "", false, "Pivra is up to date."},
      {"server-error", {500, "oops"}, std::nullopt, false, failed("the server answered with HTTP status 500")},
      {"too-long", {200, std::string(2 << 20, ' ')}, std::nullopt, false,
       failed("the reply is longer than 1048576 bytes")},
  };
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  for (const CheckCase& c : cases) server.route("/" + c.name + "/v1/pivra/latest", c.reply);

  for (const CheckCase& c : cases) {
    UpdateFixture fixture(server.url("/" + c.name), server.ca_file());
    UpdateCheck check = check_for_update(*fixture.state, false);
    EXPECT_EQ(check, (UpdateCheck{"0.5.2", c.latest, c.available, c.available, c.message})) << c.name;
    std::lock_guard lock(fixture.state->known_lock);
    if (c.asset) {
      ASSERT_TRUE(fixture.state->known_update) << c.name;
      EXPECT_EQ(fixture.state->known_update->asset, c.asset) << c.name;
    } else {
      EXPECT_FALSE(fixture.state->known_update) << c.name;
    }
    EXPECT_TRUE(fixture.store->list().empty()) << c.name << ": a check on request puts no card";
  }
}

TEST(UpdateCheck, AddressesAndCertificatesThatAreRefused) {
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.route("/v1/pivra/latest", {200, release(R"("v0.6.0")", "[" + kInstaller060 + "]")});
  TestHttpsServer plain(test::TestServerOptions{.tls = false});
  ASSERT_TRUE(plain.running()) << plain.error();
  TestHttpsServer other_name(test::TestServerOptions{.certificate_names = {"updates.pivra.invalid"}});
  ASSERT_TRUE(other_name.running()) << other_name.error();
  TestHttpsServer to_plain([&](const test::TestRequest&, test::TestResponse& response) {
    response.send({302, "", {{"Location", plain.url("/v1/pivra/latest")}}});
  });
  ASSERT_TRUE(to_plain.running()) << to_plain.error();

  struct Case {
    std::string name;
    std::string service;
    std::filesystem::path authority;
    std::string message_start;
  };
  const std::vector<Case> cases = {
      {"http address", plain.url(), server.ca_file(),
       failed("only https addresses are allowed, not " + plain.url("/v1/pivra/latest"))},
      {"redirect to http", to_plain.url(), server.ca_file(),
       failed("refused a redirect to " + plain.url("/v1/pivra/latest") + ": only https addresses are allowed")},
      {"untrusted certificate", server.url(), "/etc/ssl/certs/ca-certificates.crt",
       "Could not check for updates: SSL certificate problem"},
      {"wrong host name", other_name.url(), other_name.ca_file(), "Could not check for updates: SSL: no alternative"},
      {"no CA bundle", server.url(), "/nonexistent/ca.pem",
       failed("TLS is unavailable: No such file or directory")},
  };
  for (const Case& c : cases) {
    UpdateFixture fixture(c.service, c.authority);
    UpdateCheck check = check_for_update(*fixture.state, true);
    EXPECT_EQ(check.message.rfind(c.message_start, 0), 0u) << c.name << ": " << check.message;
    EXPECT_EQ(check.latest, std::nullopt) << c.name;
    EXPECT_FALSE(check.available) << c.name;
    EXPECT_TRUE(fixture.store->list().empty()) << c.name;
  }
  EXPECT_EQ(plain.request_count(), 0u);
  EXPECT_EQ(server.request_count() + other_name.request_count(), 0u);
}

TEST(UpdateCheck, AutomaticCheckPutsTheCardUnlessADownloadRuns) {
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.route("/new/v1/pivra/latest",
               {200, release(R"("v0.6.0")", "[" + kInstaller060 + "]", R"(,"body":"\n  \nFaster island\n")")});
  server.route("/newer/v1/pivra/latest",
               {200, release(R"("v0.7.0")", R"([{"name":"Pivra-Setup-0.7.0.exe","browser_download_url":"https://b"}])")});
  server.route("/broken/v1/pivra/latest", {503, ""});

  UpdateFixture fixture(server.url("/new"), server.ca_file());
  auto events = fixture.store->subscribe();
  EXPECT_TRUE(check_for_update(*fixture.state, true).available);
  std::optional<Activity> card = fixture.store->get("pivra.update");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "Pivra 0.6.0 is available");
  EXPECT_EQ(card->subtitle, "Faster island");

  // Dismissed with "Later", it comes back with the next automatic check.
  fixture.store->remove("pivra.update", RemovalReason::dismissed);
  EXPECT_TRUE(check_for_update(*fixture.state, true).available);
  EXPECT_TRUE(fixture.store->get("pivra.update"));

  // While a download runs no card is put, yet the known update moves on.
  fixture.store->remove("pivra.update", RemovalReason::dismissed);
  fixture.state->downloading = true;
  fixture.state->service_url = server.url("/newer");
  EXPECT_TRUE(check_for_update(*fixture.state, true).available);
  EXPECT_FALSE(fixture.store->get("pivra.update"));
  {
    std::lock_guard lock(fixture.state->known_lock);
    EXPECT_EQ(fixture.state->known_update->version, "0.7.0");
  }

  // Control characters in the notes reach the card as they are.
  server.route("/control/v1/pivra/latest",
               {200, release(R"("v0.6.0")", "[" + kInstaller060 + "]", R"(,"body":"\u0007Ring\u0000\n")")});
  UpdateFixture control(server.url("/control"), server.ca_file());
  EXPECT_TRUE(check_for_update(*control.state, true).available);
  ASSERT_TRUE(control.store->get("pivra.update"));
  EXPECT_EQ(control.store->get("pivra.update")->subtitle, std::string("\aRing\0", 6));

  // A failed check keeps the known update.
  fixture.state->downloading = false;
  fixture.state->service_url = server.url("/broken");
  EXPECT_FALSE(check_for_update(*fixture.state, true).available);
  std::lock_guard lock(fixture.state->known_lock);
  EXPECT_EQ(fixture.state->known_update->version, "0.7.0");
}

TEST(UpdateCheck, CleanUpAfterAGoodAndAFailedCheck) {
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.route("/good/v1/pivra/latest", {200, release(R"("v0.6.0")", "[" + kInstaller060 + "]")});
  for (const std::string service : {"/good", "/failing"}) {
    UpdateFixture fixture(server.url(service), server.ca_file());
    for (const char* name : {"Pivra-Setup-0.5.2.exe", "Pivra-Setup-0.4.9.exe.part", "Pivra-Setup-x.exe",
                             "Pivra-Setup-0.6.0.exe", "readme.txt", "Pivra-Setup-.exe", "Pivra-Setup-0.7.0.exe.part",
                             "Pivra-Setup-0.1.0.EXE", "Pivra-Setup-0.1.0.exe.tmp"}) {
      write_test_file(fixture.updates() / name, "x");
    }
    std::filesystem::create_directories(fixture.updates() / "Pivra-Setup-0.1.0.exe");
    check_for_update(*fixture.state, false);
    EXPECT_EQ(test::folder_names(fixture.updates()),
              (std::vector<std::string>{"Pivra-Setup-0.1.0.EXE", "Pivra-Setup-0.1.0.exe", "Pivra-Setup-0.1.0.exe.tmp",
                                        "Pivra-Setup-0.6.0.exe", "Pivra-Setup-0.7.0.exe.part", "readme.txt"}))
        << service;
  }
}

TEST(UpdateCheck, UpdatesPathThatIsAFile) {
  TestHttpsServer server;
  ASSERT_TRUE(server.running()) << server.error();
  server.route("/v1/pivra/latest", {200, release(R"("v0.6.0")", "[" + kInstaller060 + "]")});
  UpdateFixture fixture(server.url(), server.ca_file());
  write_test_file(fixture.updates(), "not a folder");
  EXPECT_TRUE(check_for_update(*fixture.state, false).available);
  EXPECT_EQ(read_test_file(fixture.updates()), "not a folder");
}

} // namespace
} // namespace pivra
