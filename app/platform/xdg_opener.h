#pragma once
// The desktop's default handlers: xdg-open started with an argument vector
// (never through a shell), and the file manager's ShowItems over D-Bus for
// revealing a file, falling back to opening its folder.

#include <string>
#include <vector>

#include "app/shell/opener.h"

namespace pivra {

class XdgOpener : public Opener {
 public:
  Status open(std::string_view target) override;
  Status reveal(const std::filesystem::path& path) override;
};

// Starts `argv[0]` (searched on PATH) with `argv` and reaps it when it ends,
// without waiting for it.
Status spawn_detached(const std::vector<std::string>& argv);

} // namespace pivra
