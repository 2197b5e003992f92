#pragma once
// Monitors and rectangles of the desktop, in physical pixels.

#include <cstdint>
#include <optional>
#include <string>

namespace pivra {

struct ScreenRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct ScreenSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ScreenSize&) const = default;
};

struct Monitor {
  std::optional<std::string> name;
  ScreenRect area;
  ScreenRect work_area;
  double scale = 1.0;  // physical pixels per logical pixel
  bool operator==(const Monitor&) const = default;
};

} // namespace pivra
