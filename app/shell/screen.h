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

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

struct ScreenSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ScreenSize&) const = default;
};

inline bool rect_contains(const ScreenRect& rect, ScreenPoint point) {
  std::int64_t dx = std::int64_t{point.x} - rect.x;
  std::int64_t dy = std::int64_t{point.y} - rect.y;
  return dx >= 0 && dy >= 0 && dx < std::int64_t{rect.width} && dy < std::int64_t{rect.height};
}

struct Monitor {
  std::optional<std::string> name;
  ScreenRect area;
  ScreenRect work_area;
  double scale = 1.0;  // physical pixels per logical pixel
  std::optional<std::string> description;  // what a person reads: make and size from the EDID, else the name
  bool operator==(const Monitor&) const = default;
};

} // namespace pivra
