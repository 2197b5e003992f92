#pragma once
// Which installed recognizer language reads the user's text: the first of
// the user's locale languages that is installed, else the first installed
// one by name, else none.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

using EnvRead = std::function<std::optional<std::string>(std::string_view name)>;

// The recognizer's code for a locale name ("de_DE.UTF-8" -> "deu", "zh_TW"
// -> "chi_tra"); nothing for "C", "POSIX" and languages without one.
std::optional<std::string> recognizer_code(std::string_view locale);

// The user's languages in order: every entry of LANGUAGE, then the first set
// of LC_ALL, LC_MESSAGES and LANG; as recognizer codes, each once.
std::vector<std::string> locale_languages(const EnvRead& env);

// The folder of the recognizer's language files: TESSDATA_PREFIX when set
// and not empty, else the first of the system's folders that exists.
std::filesystem::path recognizer_data_folder(const EnvRead& env);

// The languages with a data file in `folder`, by name; the orientation data
// ("osd") is no language.
std::vector<std::string> installed_languages(const std::filesystem::path& folder);

std::optional<std::string> choose_language(const std::vector<std::string>& wanted,
                                           const std::vector<std::string>& installed);

} // namespace pivra
