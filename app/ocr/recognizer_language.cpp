/*
 * Works out which language the recognizer should read, from the user's locale and the data files
 * on disk. locale_languages gathers locale names in order of preference and turns them into codes
 * through recognizer_code, while installed_languages lists what a folder, such as the one from
 * recognizer_data_folder, holds. choose_language brings the two lists together and relies on the
 * installed one being sorted. The environment is read only through the EnvRead passed in.
 */
#include "app/ocr/recognizer_language.h"

#include <algorithm>
#include <utility>

#include "core/text/unicode.h"

namespace pivra {
namespace {

// Two- and three-letter locale languages and the recognizer's codes.
constexpr std::pair<std::string_view, std::string_view> kCodes[] = {
    {"af", "afr"}, {"ar", "ara"}, {"az", "aze"}, {"be", "bel"}, {"bg", "bul"}, {"bn", "ben"}, {"bs", "bos"},
    {"ca", "cat"}, {"cs", "ces"}, {"cy", "cym"}, {"da", "dan"}, {"de", "deu"}, {"el", "ell"}, {"en", "eng"},
    {"eo", "epo"}, {"es", "spa"}, {"et", "est"}, {"eu", "eus"}, {"fa", "fas"}, {"fi", "fin"}, {"fr", "fra"},
    {"ga", "gle"}, {"gl", "glg"}, {"gu", "guj"}, {"he", "heb"}, {"hi", "hin"}, {"hr", "hrv"}, {"hu", "hun"},
    {"hy", "hye"}, {"id", "ind"}, {"is", "isl"}, {"it", "ita"}, {"ja", "jpn"}, {"ka", "kat"}, {"kk", "kaz"},
    {"km", "khm"}, {"kn", "kan"}, {"ko", "kor"}, {"lt", "lit"}, {"lv", "lav"}, {"mk", "mkd"}, {"ml", "mal"},
    {"mr", "mar"}, {"ms", "msa"}, {"nb", "nor"}, {"nl", "nld"}, {"nn", "nor"}, {"no", "nor"}, {"pl", "pol"},
    {"pt", "por"}, {"ro", "ron"}, {"ru", "rus"}, {"sk", "slk"}, {"sl", "slv"}, {"sq", "sqi"}, {"sr", "srp"},
    {"sv", "swe"}, {"ta", "tam"}, {"te", "tel"}, {"th", "tha"}, {"tr", "tur"}, {"uk", "ukr"}, {"ur", "urd"},
    {"uz", "uzb"}, {"vi", "vie"},
};

constexpr std::string_view kDataSuffix = ".traineddata";

std::optional<std::string> chinese_code(std::string_view territory_and_more) {
  // Taiwan, Hong Kong and Macau write traditional characters; so does "@Hant".
  const std::string rest = ascii_lower(territory_and_more);
  // The text starts at the separator, so "zh_TW.UTF-8" arrives as "_TW.UTF-8". The territory must
  // come first, "hant" may stand anywhere, and the rest, plain "zh" included, counts as
  // simplified.
  if (rest.find("hant") != std::string::npos || rest.rfind("_tw", 0) == 0 || rest.rfind("_hk", 0) == 0 ||
      rest.rfind("_mo", 0) == 0) {
    return "chi_tra";
  }
  return "chi_sim";
}

} // namespace

std::optional<std::string> recognizer_code(std::string_view locale) {
  // "de_DE.UTF-8" is cut at the "_" to "de"; without a separator end is npos and the whole name is
  // taken.
  const std::size_t end = locale.find_first_of("_.@");
  const std::string language = ascii_lower(locale.substr(0, end));
  if (language.empty() || language == "c" || language == "posix") return std::nullopt;
  if (language == "zh") return chinese_code(end == std::string_view::npos ? "" : locale.substr(end));
  for (const auto& [two, code] : kCodes) {
    // The recognizer's own codes match too, so "deu" gives "deu" just as "de" does.
    if (language == two || language == code) return std::string(code);
  }
  return std::nullopt;
}

std::vector<std::string> locale_languages(const EnvRead& env) {
  std::vector<std::string> names;
  if (std::optional<std::string> list = env("LANGUAGE")) {
    std::size_t start = 0;
    // With <=, an empty list or one ending in a colon yields an empty name, which recognizer_code
    // drops later.
    while (start <= list->size()) {
      const std::size_t colon = list->find(':', start);
      names.push_back(list->substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  // In order of precedence: the first that isn't empty hides the rest, so an empty LC_ALL still
  // lets LANG count.
  for (std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> value = env(name);
    if (value && !value->empty()) {
      names.push_back(*value);
      break;
    }
  }
  std::vector<std::string> codes;
  for (const std::string& name : names) {
    std::optional<std::string> code = recognizer_code(name);
    // Several locales can share a code, which keeps its earliest place: "nb:nn:en" gives "nor",
    // "eng".
    if (code && std::find(codes.begin(), codes.end(), *code) == codes.end()) codes.push_back(*code);
  }
  return codes;
}

std::filesystem::path recognizer_data_folder(const EnvRead& env) {
  std::optional<std::string> prefix = env("TESSDATA_PREFIX");
  // Taken without a look at the disk, even if no such folder exists.
  if (prefix && !prefix->empty()) return *prefix;
  for (const char* folder : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                             "/usr/share/tessdata", "/usr/local/share/tessdata"}) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return folder;
  }
  // May not exist either; installed_languages then returns an empty list.
  return "/usr/share/tesseract-ocr/5/tessdata";
}

std::vector<std::string> installed_languages(const std::filesystem::path& folder) {
  std::vector<std::string> languages;
  std::error_code error;
  // The error_code forms don't throw: a missing folder or a failed step ends the loop with the
  // languages found so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= kDataSuffix.size() || !name.ends_with(kDataSuffix)) continue;
    std::string language = name.substr(0, name.size() - kDataSuffix.size());
    // Tesseract's data for orientation and script detection, not a language.
    if (language == "osd") continue;
    if (!it->is_regular_file(error)) continue;
    languages.push_back(std::move(language));
  }
  // Directory order is unspecified, and choose_language needs sorted names for its binary search.
  std::sort(languages.begin(), languages.end());
  return languages;
}

std::optional<std::string> choose_language(const std::vector<std::string>& wanted,
                                           const std::vector<std::string>& installed) {
  // The order of wanted decides: "deu", "eng" against installed "eng", "fra" gives "eng".
  for (const std::string& language : wanted) {
    if (std::binary_search(installed.begin(), installed.end(), language)) return language;
  }
  // With no wanted language installed, the alphabetically first one serves: "fra" out of "fra",
  // "ita".
  if (installed.empty()) return std::nullopt;
  return installed.front();
}

} // namespace pivra
