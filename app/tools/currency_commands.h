#pragma once
// The calculator's native commands: calc_rates (the currency rates, from the
// cache or the rate service) and calc_copy (an answer onto the clipboard).

#include <string_view>

#include "app/shell/command_table.h"

namespace pivra {

inline constexpr std::string_view kCurrencyOff = "Currency conversion is off in Settings → Features.";
inline constexpr std::string_view kNothingToCopy = "nothing to copy";
inline constexpr std::size_t kCalcCopyCharacters = 200;

// calc_rates fetches through the managed RatesSource when one is held (tests
// hold one), else through default_rates_source().
void register_currency_commands(CommandTable& table);

} // namespace pivra
