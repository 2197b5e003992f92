// The notification chain over the realistic fixture messages, beside a bare
// store upsert of the cards it makes (the difference is what the chain
// adds), and the three readers over 64 KiB hostile texts.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/phone/delivery_tracker.h"
#include "app/phone/money_reader.h"
#include "app/phone/phone_hub.h"
#include "app/phone/phone_messages.h"
#include "phone/otp.h"

namespace pivra {
namespace {

// Reads the fixture one JSON object per line and keeps just those whose "send" object parses as a
// notification. The object is dumped back to text because the reader takes text. Calls, shares and
// unreadable messages drop out, and a file that can't be opened gives an empty list.
std::vector<PhoneMessage> fixture_notifications() {
  std::ifstream in(std::string(PIVRA_SOURCE_DIR) + "/app/phone/testdata/phone_messages.jsonl");
  std::vector<PhoneMessage> messages;
  for (std::string line; std::getline(in, line);) {
    auto message = read_phone_message(nlohmann::json::parse(line)["send"].dump());
    if (message && std::holds_alternative<PhoneMessage::Notification>(message->value)) messages.push_back(*message);
  }
  return messages;
}

std::shared_ptr<PhoneHub> bench_hub() {
  return std::make_shared<PhoneHub>(std::make_shared<ActivityStore>(), "/nonexistent/phone.json", std::vector<Device>{});
}

void BM_NotificationChain(benchmark::State& state) {
  const std::vector<PhoneMessage> messages = fixture_notifications();
  // The messages and the hub are made before the timed loop, so only the handling is measured. The
  // hub stays for the whole run, so later passes send the same ids to a store that already saw
  // them.
  auto hub = bench_hub();
  for (auto _ : state)
    for (const PhoneMessage& message : messages) handle_phone_message(*hub, "dev", "Pixel", message);
  // One iteration handles the whole list, so the count is iterations times messages and the rate
  // reads per message.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(messages.size()));
}
BENCHMARK(BM_NotificationChain);

void BM_StoreUpsertOfTheSameCards(benchmark::State& state) {
  std::vector<ActivityInput> cards;
  {
    auto hub = bench_hub();
    // The hook copies each card as the chain hands it over. The copies must outlive the inner
    // block, where this hub is destroyed before the timing starts.
    hub->notification_hook.fill([&](const PhoneMessage&, const ActivityInput& card, bool) {
      cards.push_back(card);
      return true;
    });
    for (const PhoneMessage& message : fixture_notifications()) handle_phone_message(*hub, "dev", "Pixel", message);
  }
  ActivityStore store;
  for (auto _ : state)
    for (const ActivityInput& card : cards) benchmark::DoNotOptimize(store.upsert(card, false));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cards.size()));
}
BENCHMARK(BM_StoreUpsertOfTheSameCards);

// The rupee literal is split before its "1" because a hex escape takes every hex digit that
// follows, and "\xB91" would be a single escape too large for a char.
const char* const kHostile[] = {"rs", "otp 12-", "to ", "credited ", "a/c 1", "paid you \xE2\x82\xB9" "1 ", "9", " min",
                                "; x credited "};

// Repeats the piece whole and stops before passing 65536 bytes. The 7 bytes of "otp 12-" fit 9362
// times, giving 65534 bytes.
std::string hostile_text(std::int64_t index) {
  const std::string piece = kHostile[index];
  std::string text;
  while (text.size() + piece.size() <= 65536) text += piece;
  return text;
}

// One notification of 64 KiB through the whole chain (money, code, tracker,
// plain card), as a bank SMS and as a delivery app's notification.
void BM_HostileChain(benchmark::State& state) {
  const std::string text = hostile_text(state.range(0));
  state.SetLabel(std::string("\"") + kHostile[state.range(0)] + "\"");
  auto hub = bench_hub();
  const PhoneMessage sms{PhoneMessage::Notification{"1", "Messages", "AX-HDFCBK", text, std::nullopt, false, false}};
  const PhoneMessage app{PhoneMessage::Notification{"2", "Swiggy", "Order", text, std::nullopt, true, false}};
  for (auto _ : state) {
    handle_phone_message(*hub, "dev", "Pixel", sms);
    handle_phone_message(*hub, "dev", "Pixel", app);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
// DenseRange includes both ends, hence the minus one: nine pieces give the indexes 0 to 8.
BENCHMARK(BM_HostileChain)->DenseRange(0, std::size(kHostile) - 1)->Unit(benchmark::kMillisecond);

// The readers one by one over the same texts, to see where the time goes.
void BM_HostileReaders(benchmark::State& state) {
  const std::string text = hostile_text(state.range(0));
  // The second argument picks the reader: 0 for money, 1 for the code, 2 for the tracker. With
  // nine texts that makes 27 runs.
  const auto reader = state.range(1);
  state.SetLabel(std::string("\"") + kHostile[state.range(0)] + "\" " +
                 (reader == 0 ? "money" : reader == 1 ? "code" : "tracker"));
  PhoneMessage::Notification n{"id", "Swiggy", "Order", text, std::nullopt, true, false};
  for (auto _ : state) {
    if (reader == 0) benchmark::DoNotOptimize(classify_money_notification("Messages", "AX-HDFCBK", text));
    if (reader == 1) benchmark::DoNotOptimize(find_one_time_code(text));
    if (reader == 2) benchmark::DoNotOptimize(track_delivery(n, "Swiggy", "dev"));
  }
}
BENCHMARK(BM_HostileReaders)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kHostile) - 1, 1), {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pivra
