#pragma once
// Whether opening a file would run it. A desktop hands a file to the program
// registered for its type, and for launchers, programs, scripts, Windows
// programs and installers (where a compatibility layer takes them), disk
// images that are programs and Java archives that program runs what the
// file holds. The type comes from the shared MIME database (the file's name
// and its first bytes), so neither a missing execute bit nor a harmless
// looking name makes such a file safe to open.

#include <filesystem>

namespace pivra {

bool runs_when_opened(const std::filesystem::path& path);

} // namespace pivra
