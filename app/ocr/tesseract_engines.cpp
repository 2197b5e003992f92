/*
 * Makes one Tesseract engine per request: the environment picks the data folder and the language,
 * an API object is loaded with them, and the engine that takes it over turns a picture into text
 * lines. A missing language and data that won't load are reported as different results.
 */
#include "app/ocr/tesseract_engines.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdlib>

namespace pivra {
namespace {

// Screens show about 96 pixels per inch; the engine's guess for an unknown
// resolution is far lower.
constexpr int kScreenResolution = 96;

class TesseractEngine final : public TextEngine {
 public:
  explicit TesseractEngine(std::unique_ptr<tesseract::TessBaseAPI> api) : api_(std::move(api)) {}
  ~TesseractEngine() override { api_->End(); }

  Result<std::vector<std::string>> recognize(const RecognitionPicture& picture) override {
    // The rows are packed without padding: three bytes a pixel, so a picture 100 pixels wide has
    // 300 bytes a row.
    api_->SetImage(reinterpret_cast<const unsigned char*>(picture.rgb.data()), static_cast<int>(picture.width),
                   static_cast<int>(picture.height), 3, static_cast<int>(picture.width) * 3);
    // Must follow SetImage, because the resolution belongs to the image set last.
    api_->SetSourceResolution(kScreenResolution);
    if (api_->Recognize(nullptr) != 0) return Error{"the text reader could not read the picture"};
    std::vector<std::string> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    if (!it) return lines;
    // The iterator already stands on the first line, so the text is read before Next moves on.
    do {
      std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      if (text) lines.emplace_back(text.get());
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return lines;
  }

 private:
  std::unique_ptr<tesseract::TessBaseAPI> api_;
};

} // namespace

std::optional<std::string> process_env_read(std::string_view name) {
  // The view need not end in a null byte, so getenv gets a copy. A variable set to nothing yields
  // an empty string, not nullopt.
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

TesseractEngines::TesseractEngines(EnvRead env) : env_(std::move(env)) {}

std::variant<std::unique_ptr<TextEngine>, NoLanguage, Error> TesseractEngines::create() {
  const std::filesystem::path folder = recognizer_data_folder(env_);
  const std::optional<std::string> language = choose_language(locale_languages(env_), installed_languages(folder));
  if (!language) return NoLanguage{};
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  // The engine's complaints about data files go nowhere; the card says it.
  api->SetVariable("debug_file", "/dev/null");
  const std::string path = folder.string();
  // Init returns 0 on success. Data without an LSTM model gets a second try in the default mode.
  if (api->Init(path.c_str(), language->c_str(), tesseract::OEM_LSTM_ONLY) != 0 &&
      api->Init(path.c_str(), language->c_str(), tesseract::OEM_DEFAULT) != 0) {
    return Error{"the text reader could not load its language data (" + *language + ")"};
  }
  return std::unique_ptr<TextEngine>(new TesseractEngine(std::move(api)));
}

} // namespace pivra
