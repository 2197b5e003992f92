#pragma once
// The text recognizer behind the text reader: one engine per recognition,
// made by a factory that picks the language. Tests give fakes.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/base/result.h"

namespace pivra {

// What an engine reads: w × h pixels of red, green, blue, rows from the top.
struct RecognitionPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string rgb;
  bool operator==(const RecognitionPicture&) const = default;
};

class TextEngine {
 public:
  virtual ~TextEngine() = default;
  // The recognized lines in reading order, or the engine's message.
  virtual Result<std::vector<std::string>> recognize(const RecognitionPicture& picture) = 0;
};

// No recognizer language is installed.
struct NoLanguage {};

class TextEngines {
 public:
  virtual ~TextEngines() = default;
  // A new engine, NoLanguage, or an Error with the reason it could not be made.
  virtual std::variant<std::unique_ptr<TextEngine>, NoLanguage, Error> create() = 0;
  // The longest side an engine accepts.
  virtual std::uint32_t max_image_dimension() = 0;
};

} // namespace pivra
