#pragma once
// What a monitor's EDID block says about it that a person recognises: the
// name its maker gave it and the diagonal of its picture.

#include <optional>
#include <string>
#include <string_view>

#include "app/shell/screen.h"

namespace pivra {

struct EdidFacts {
  std::optional<std::string> name;    // the monitor name descriptor, trimmed
  std::optional<int> diagonal_inches;  // from the picture's size in centimetres
};

// Nothing unless `bytes` begin with a valid 128-byte base block.
std::optional<EdidFacts> read_edid(std::string_view bytes);

// How the settings name a monitor: "DELL U2720Q · 27-inch · 2560×1440",
// "27-inch display · 2560×1440" without a name, the output's own name
// without an EDID.
std::string monitor_description(std::string_view output, const std::optional<EdidFacts>& edid, const ScreenRect& area);

} // namespace pivra
