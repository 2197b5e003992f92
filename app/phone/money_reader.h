#pragma once
// Payment messages of Indian banks and payment apps, read from a phone
// notification: a bank SMS ("Rs.500.00 debited from A/c XX1234 ...") or an
// app's notification ("Asha paid you ₹1,250.50"). Pure text functions: no
// state, no errors; anything unclear, an offer, a code, a request, a pending
// or future payment is no reading.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pivra {

enum class MoneyKind : std::uint8_t {
  received,
  credited,
  paid,
  debited,
  refunded,
  cashback_received,
  payment_failed,
};

// Money leaves the user's account: paid, debited, payment failed.
bool is_money_out(MoneyKind kind);
// The card's word: "received", ..., "cashback received", "payment failed".
std::string_view money_kind_word(MoneyKind kind);

struct MoneyReading {
  std::optional<std::uint64_t> amount;      // paise; absent only for a failed payment
  std::string source;                       // "HDFC Bank", "Google Pay", or an unlisted SMS sender code
  std::optional<std::string> counterparty;  // as written, at most 40 characters
  std::optional<std::string> account;       // "··1234"
  MoneyKind kind = MoneyKind::received;
  bool operator==(const MoneyReading&) const = default;
};

std::optional<MoneyReading> classify_money_notification(std::string_view app, std::string_view title,
                                                        std::string_view text);

// "₹12,34,567" or "₹12,345.67" (Indian grouping) for an amount in paise.
std::string rupee_amount_text(std::uint64_t paise);

// The parts, for their own tests.
struct FoundAmount {
  std::uint64_t paise = 0;
  std::size_t position = 0;  // of the marker, or right after the phrase
  bool operator==(const FoundAmount&) const = default;
};
std::optional<FoundAmount> parse_money_amount(std::string_view lower_body);
std::optional<std::uint64_t> parse_amount_number(std::string_view text);
std::optional<std::size_t> find_whole_word(std::string_view text, std::string_view pattern, std::size_t from = 0);
std::optional<std::string> payment_app_name(std::string_view lower_text);
std::string sender_code_name(std::string_view code);
std::optional<std::string> parse_counterparty(std::string_view text);
std::optional<std::string> clean_party_name(std::string_view text);
std::string mask_digit_runs(std::string_view text);

} // namespace pivra
