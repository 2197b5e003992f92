#pragma once
// The desktop's default handlers for links and files.

#include <filesystem>
#include <string_view>

#include "core/base/result.h"

namespace pivra {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens a link or a file with the user's default program.
  virtual Status open(std::string_view target) = 0;
  // Shows an existing absolute path selected in the file manager.
  virtual Status reveal(const std::filesystem::path& path) = 0;
};

} // namespace pivra
