/*
 * Checks the way from locale variables to a recognizer language, then runs the real engine on a
 * rendered picture, and on folders whose language data is missing or damaged. Environments are
 * plain maps, so the process's own variables don't influence the choice of language. The
 * recognition tests go through recognize_snip_text and judge the card and the clipboard it leaves.
 */
#include "app/ocr/tesseract_engines.h"

#include <gtest/gtest.h>

#include <map>

#include "app/clipboard/clipboard_text.h"
#include "app/clipboard/fake_clipboard.h"
#include "app/ocr/one_openmp_thread.h"
#include "app/ocr/recognize_snip_text.h"
#include "app/ocr/text_cards.h"
#include "app/png/png_codec.h"
#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

// As the application does, before any test runs.
[[maybe_unused]] const bool kOneThread = (ensure_one_openmp_thread(), true);

EnvRead env_of(std::map<std::string, std::string> values) {
  // The lambda keeps its own copy of the map, since the reader outlives this call. A name not in
  // the map reads as unset, which differs from one mapped to an empty string.
  return [values](std::string_view name) -> std::optional<std::string> {
    auto found = values.find(std::string(name));
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(RecognizerLanguage, LocaleNamesToCodes) {
  struct Case {
    const char* locale;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"en_US.UTF-8", "eng"}, {"de_DE.UTF-8", "deu"}, {"de", "deu"}, {"fr_CA@euro", "fra"},
      {"zh_CN.UTF-8", "chi_sim"}, {"zh_TW.UTF-8", "chi_tra"}, {"zh_HK", "chi_tra"}, {"zh", "chi_sim"},
      {"zh_CN@Hant", "chi_tra"}, {"nb_NO", "nor"}, {"pt_BR", "por"}, {"ja_JP.eucJP", "jpn"},
      {"C", std::nullopt}, {"C.UTF-8", std::nullopt}, {"POSIX", std::nullopt}, {"", std::nullopt},
      {"xx_YY", std::nullopt},
  };
  // The locale is added to the message so that a failure tells which row broke.
  for (const Case& c : cases) EXPECT_EQ(recognizer_code(c.locale), c.code) << c.locale;
}

TEST(RecognizerLanguage, TheUsersLanguagesInOrder) {
  // The empty entry between the two colons is skipped. LC_ALL hides LANG, so Japanese comes last
  // and Spanish is absent.
  EXPECT_EQ(locale_languages(env_of({{"LANGUAGE", "de_AT:fr::en"}, {"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "es_ES"}})),
            (std::vector<std::string>{"deu", "fra", "eng", "jpn"}));
  // An empty LC_ALL counts as unset, so LC_MESSAGES decides and LANG is not reached.
  EXPECT_EQ(locale_languages(env_of({{"LC_ALL", ""}, {"LC_MESSAGES", "it_IT"}, {"LANG", "es_ES"}})),
            std::vector<std::string>{"ita"});
  EXPECT_EQ(locale_languages(env_of({{"LANG", "C.UTF-8"}})), std::vector<std::string>{});

  const std::vector<std::string> installed{"deu", "eng"};
  EXPECT_EQ(choose_language({"fra", "eng"}, installed), "eng");
  EXPECT_EQ(choose_language({"fra"}, installed), "deu");  // the first installed by name
  EXPECT_EQ(choose_language({"eng"}, {}), std::nullopt);
}

TEST(RecognizerLanguage, DataFolder) {
  TempFolder folder;
  // Only two of these names count: "osd" is no language, "notes.txt" has another ending and
  // ".traineddata" has no language before its ending.
  for (const char* name : {"osd.traineddata", "zzz.traineddata", "eng.traineddata", "notes.txt", ".traineddata"}) {
    write_test_file(folder / name, "x");
  }
  // A folder named like a data file must not be listed as a language.
  std::filesystem::create_directories(folder / "dir.traineddata");
  // The files were written with "zzz" before "eng", and the result must still be sorted by name.
  EXPECT_EQ(installed_languages(folder.path()), (std::vector<std::string>{"eng", "zzz"}));
  EXPECT_EQ(installed_languages(folder / "missing"), std::vector<std::string>{});
  EXPECT_EQ(recognizer_data_folder(env_of({{"TESSDATA_PREFIX", folder.path().string()}})), folder.path());
  EXPECT_NE(recognizer_data_folder(env_of({{"TESSDATA_PREFIX", ""}})), std::filesystem::path());
}

// Lines of text rendered as a picture, as a screen would show them.
PixelBuffer rendered(const std::string& text, const TempFolder& folder) {
  const std::filesystem::path file = folder / "text.png";
  // Needs the convert tool and the DejaVu font at this path on the machine that runs the test.
  const auto made = test::run_tool({"convert", "-background", "white", "-fill", "black", "-font",
                                    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "-pointsize", "15",
                                    "label:" + text, "-bordercolor", "white", "-border", "10", file.string()},
                                   {});
  // Throws because a gtest ASSERT can't be used in a function that returns a value.
  if (made.exit_code != 0) throw std::runtime_error("convert failed: " + made.err);
  return *decode_png_rgba(read_test_file(file));
}

TEST(TesseractEngines, ReadsPrintedLines) {
  TempFolder folder;
  // TESSDATA_PREFIX is not set here, so the language data comes from the system's folder.
  TesseractEngines engines(env_of({{"LANG", "en_US.UTF-8"}}));
  FakeClipboard clipboard;
  const ActivityInput card =
      recognize_snip_text(engines, clipboard, rendered("Quick brown fox\nJumps over the\nLazy sleeping dog", folder));
  EXPECT_EQ(card.title, "3 lines copied");
  // The lines are drawn with "\n" between them but reach the clipboard joined by "\r\n".
  EXPECT_EQ(read_clipboard_text(clipboard), "Quick brown fox\r\nJumps over the\r\nLazy sleeping dog");
}

TEST(TesseractEngines, MissingOrDamagedLanguageData) {
  TempFolder empty;
  TesseractEngines no_data(env_of({{"TESSDATA_PREFIX", empty.path().string()}, {"LANG", "en_US.UTF-8"}}));
  EXPECT_TRUE(std::holds_alternative<NoLanguage>(no_data.create()));

  TempFolder damaged;
  std::string noise(4096, '\0');
  // A fixed pattern keeps the damaged file the same on every run: byte 0 is 0, byte 1 is 239.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) & 0xFF);
  write_test_file(damaged / "eng.traineddata", noise);
  // Without a locale variable the first installed language is taken, which is why the message
  // below names "eng".
  TesseractEngines bad_data(env_of({{"TESSDATA_PREFIX", damaged.path().string()}}));
  auto created = bad_data.create();
  ASSERT_TRUE(std::holds_alternative<Error>(created));
  EXPECT_EQ(std::get<Error>(created).message, "the text reader could not load its language data (eng)");

  FakeClipboard clipboard;
  // One pixel of four bytes is enough, as no engine can be made to read it.
  EXPECT_EQ(recognize_snip_text(no_data, clipboard, PixelBuffer{1, 1, std::string(4, '\xFF')}), no_language_card());
}

} // namespace
} // namespace pivra
