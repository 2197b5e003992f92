#pragma once
// Brings every value of a settings record into its allowed range or form.
// Pure, and applying it twice gives the same record as applying it once.

#include "app/settings/settings.h"

namespace pivra {

Settings normalize_settings(Settings settings);

} // namespace pivra
