// calc_rates and calc_copy through the command table.

#include "app/tools/currency_commands.h"

#include <gtest/gtest.h>

#include "app/clipboard/clipboard_text.h"
#include "app/clipboard/fake_clipboard.h"
#include "app/http/fake_http.h"
#include "app/main/app_state.h"
#include "app/shell/shell_test_support.h"
#include "app/tools/load_or_fetch_rates.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

// The fixed clock of the managed source, in milliseconds; it comes back as fetched_at in the
// expected reply.
constexpr std::uint64_t kNow = 1'741'400'000'000;
const std::string kLatest = "https://rates.test/v1/latest?base=EUR";

class CurrencyCommands : public ::testing::Test {
 protected:
  // The managed RatesSource carries the fake HTTP client and the fixed clock, so calc_rates here
  // never falls back to the default source and its real service.
  void SetUp() override {
    records->clipboard = clipboard;
    manage_app_state(fake.app->states(), records);
    fake.app->states().manage(std::make_shared<RatesSource>(RatesSource{"https://rates.test", http.maker(), [] { return kNow; }}));
    register_currency_commands(table);
  }

  // An ASSERT that fails in here leaves only this helper; the calling test runs on with the old
  // setting.
  void set_currency(bool on) {
    Settings settings = snapshot_settings(records->settings);
    settings.calc.currency = on;
    ASSERT_TRUE(write_settings(records->settings, settings));
  }

  CommandResult call(const std::string& name, nlohmann::ordered_json args = nlohmann::ordered_json::object()) {
    return test::call_async(fake, table, name, std::move(args));
  }

  TempFolder folder;
  std::shared_ptr<AppState> records = load_startup_records(folder.path());
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  FakeHttp http;
  test::FakeApp fake;
  CommandTable table;
};

TEST_F(CurrencyCommands, RatesComeFromTheCacheOrTheServiceAndNeverWhileCurrencyIsOff) {
  http.answer(kLatest, {200, R"({"base":"EUR","date":"2025-03-07","rates":{"USD":1.08}})"});
  CommandResult reply = call("calc_rates");
  ASSERT_TRUE(reply) << reply.error().sentence;
  // The service sent no EUR entry: it is added as 1.0 during the fetch, and the map's order puts
  // it before USD.
  EXPECT_EQ(reply->json, R"({"date":"2025-03-07","rates":{"EUR":1.0,"USD":1.08},"fetched_at":1741400000000})");
  EXPECT_EQ(http.requests().size(), 1u);

  set_currency(false);
  // With the cached file gone, rates could only come from a new request, so the unchanged count
  // shows that the setting is checked before any fetch.
  std::filesystem::remove(folder / "rates.json");
  reply = call("calc_rates");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().sentence, "Currency conversion is off in Settings → Features.");
  EXPECT_EQ(http.requests().size(), 1u);

  set_currency(true);
  // No cached file is left to fall back on, so the failed request reaches the caller as an error
  // instead of old rates.
  http.answer(kLatest, {503, ""});
  reply = call("calc_rates");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().sentence, "Couldn't reach the exchange-rate service.");
}

TEST_F(CurrencyCommands, CopyPutsTheFirst200CharactersAndRefusesBlankText) {
  // 250 characters of two bytes each: the cut counts characters, not bytes.
  std::string long_text;
  for (int i = 0; i < 250; ++i) long_text += "é";
  CommandResult reply = call("calc_copy", {{"text", long_text}});
  ASSERT_TRUE(reply) << reply.error().sentence;
  EXPECT_EQ(reply->json, "null");
  // 200 characters of two bytes are 400 bytes; a cut by bytes would have kept only 100 characters.
  EXPECT_EQ(read_clipboard_text(*clipboard), long_text.substr(0, 400));

  reply = call("calc_copy", {{"text", " 8714.81\t"}});
  ASSERT_TRUE(reply);
  // The blank test only decides on refusal: the leading space and the tab are copied untrimmed.
  EXPECT_EQ(read_clipboard_text(*clipboard), " 8714.81\t");

  // The last text ends in U+3000, the ideographic space, so blank means more than the ASCII
  // blanks.
  for (const char* blank : {"", "   ", "\t\n\u3000"}) {
    reply = call("calc_copy", {{"text", blank}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().sentence, "nothing to copy");
  }
  // Blank in its first 200 characters.
  reply = call("calc_copy", {{"text", std::string(200, ' ') + "x"}});
  // The "x" is character 201 and falls to the cut, which leaves 200 spaces.
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().sentence, "nothing to copy");

  // "42" passes both text checks, so the error can only come from the clipboard, and its wording
  // must arrive unchanged.
  clipboard->set_busy(true);
  reply = call("calc_copy", {{"text", "42"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().sentence, FakeClipboard::busy_error);
}

} // namespace
} // namespace pivra
