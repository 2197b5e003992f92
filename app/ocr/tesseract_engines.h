#pragma once
// Text recognition with Tesseract: a new engine for every recognition, in
// the language the locale asks for when it is installed. Programs that
// recognize text call ensure_one_openmp_thread first (one_openmp_thread.h).

#include "app/ocr/recognizer_language.h"
#include "app/ocr/text_engine.h"

namespace pivra {

inline constexpr std::uint32_t kTesseractMaxSide = 4096;

class TesseractEngines final : public TextEngines {
 public:
  // Reads the environment anew on every creation.
  explicit TesseractEngines(EnvRead env);
  std::variant<std::unique_ptr<TextEngine>, NoLanguage, Error> create() override;
  std::uint32_t max_image_dimension() override { return kTesseractMaxSide; }

 private:
  EnvRead env_;
};

// The process's environment.
std::optional<std::string> process_env_read(std::string_view name);

} // namespace pivra
