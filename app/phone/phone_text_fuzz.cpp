// Feeds arbitrary notification texts through the three readers of a phone
// notification (one-time codes, delivery tracking, money) and checks what
// they promise: a code is 4 to 8 ASCII digits, a counterparty at most 40
// characters, an amount at most 12 whole digits. The input is the
// application name, the title and the text, separated by zero bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/phone/delivery_tracker.h"
#include "app/phone/money_reader.h"
#include "core/text/unicode.h"
#include "phone/otp.h"

namespace {

using namespace pivra;

void check(bool condition) {
  if (!condition) std::abort();
}

std::string_view next_part(std::string_view& rest) {
  const std::size_t zero = rest.find('\0');
  const std::string_view part = rest.substr(0, zero);
  rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
  return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  // The phone's JSON reader hands over valid UTF-8 only.
  const std::string app = sanitize_utf8(next_part(rest));
  const std::string title = sanitize_utf8(next_part(rest));
  const std::string text = sanitize_utf8(rest);

  if (const auto code = find_one_time_code(title + " " + text)) {
    check(code->size() >= 4 && code->size() <= 8);
    for (char c : *code) check(c >= '0' && c <= '9');
  }

  PhoneMessage::Notification n{"id", app, title, text, std::nullopt, size % 2 == 0, false};
  if (const auto card = track_delivery(n, is_blank(app) ? std::string_view("Phone") : std::string_view(app), "dev")) {
    check(count_code_points(card->title) <= 110);
    check(!card->progress || (*card->progress >= 0.0 && *card->progress <= 1.0));
  }

  if (const auto reading = classify_money_notification(app, title, text)) {
    check(reading->amount.has_value() || reading->kind == MoneyKind::payment_failed);
    if (reading->amount) check(*reading->amount < 100'000'000'000'000ULL);  // 12 whole digits and the paise
    if (reading->counterparty) {
      check(count_code_points(*reading->counterparty) <= 40);
      check(!reading->counterparty->empty());
    }
    check(is_valid_utf8(reading->source));
    if (reading->account) check(reading->account->starts_with("\xC2\xB7\xC2\xB7"));
  }
  return 0;
}
