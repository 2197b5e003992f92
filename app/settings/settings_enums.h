/*
 * Converts settings choices between their enumerators and the spellings used in JSON. Each enum
 * has an EnumSpellings specialisation, and enum_name and enum_from_name both use that one array,
 * so writing and reading share the same spellings. The enumerator's value is the array index, so
 * adding, removing or moving an enumerator needs the same change in its array.
 */
#pragma once
// Enumerations of the settings record and their JSON spellings. The
// spellings are exact and lower-case; no other spelling is accepted.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace pivra {

enum class Theme { midnight, graphite, frost, aurora, glass, crystal, neon, tinted };
enum class IslandSize { small, medium, large };
enum class IdleStyle { pill, minimal, hidden };
enum class Grain { off, fine, coarse };
enum class IslandShape { pill, notch };
enum class Easing { spring, smooth, snappy };
enum class DistractionMode { off, warn, minimize };

// Spellings in declared order, indexed by the enumerator's value.
template <typename E>
struct EnumSpellings;

template <>
struct EnumSpellings<Theme> {
  static constexpr std::array<std::string_view, 8> names{"midnight", "graphite", "frost", "aurora",
                                                         "glass",    "crystal",  "neon",  "tinted"};
};
template <>
struct EnumSpellings<IslandSize> {
  static constexpr std::array<std::string_view, 3> names{"small", "medium", "large"};
};
template <>
struct EnumSpellings<IdleStyle> {
  static constexpr std::array<std::string_view, 3> names{"pill", "minimal", "hidden"};
};
template <>
struct EnumSpellings<Grain> {
  static constexpr std::array<std::string_view, 3> names{"off", "fine", "coarse"};
};
template <>
struct EnumSpellings<IslandShape> {
  static constexpr std::array<std::string_view, 2> names{"pill", "notch"};
};
template <>
struct EnumSpellings<Easing> {
  static constexpr std::array<std::string_view, 3> names{"spring", "smooth", "snappy"};
};
template <>
struct EnumSpellings<DistractionMode> {
  static constexpr std::array<std::string_view, 3> names{"off", "warn", "minimize"};
};

template <typename E>
constexpr std::string_view enum_name(E value) {
  // The index is not checked, so value must be a declared enumerator. Theme::frost has the value 2
  // and gives names[2], "frost".
  return EnumSpellings<E>::names[static_cast<std::size_t>(value)];
}

template <typename E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  const auto& names = EnumSpellings<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The position of the match becomes the enumerator: "aurora" is found at 3 and gives
    // Theme::aurora. The comparison is exact, so "Midnight" runs off the end and gives no value.
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

} // namespace pivra
