#pragma once
// The languages of keyboard layouts, from xkb-data's description of them
// (rules/evdev.xml): a layout's first iso639Id, and a variant's own first
// one where it names one ("us(intl)" is English, "ca(eng)" too).

#include <filesystem>
#include <map>
#include <string>

namespace pivra {

inline constexpr const char* kEvdevRulesXml = "/usr/share/X11/xkb/rules/evdev.xml";

class LayoutLanguages {
 public:
  // Reads the description; a file that is missing or cannot be read gives
  // no languages.
  static LayoutLanguages read(const std::filesystem::path& file = kEvdevRulesXml);
  static LayoutLanguages parse(const std::string& xml);

  // "deu" for "de" and "de(nodeadkeys)"; empty when unknown.
  std::string language(const std::string& layout) const;

  std::size_t size() const { return languages_.size(); }

 private:
  std::map<std::string, std::string> languages_;  // "de", "de(nodeadkeys)" -> "deu"
};

} // namespace pivra
