#include "app/providers/keyboard/layout_languages.h"

#include <glib.h>

#include <cstring>
#include <vector>

#include "core/base/read_file.h"

namespace pivra {
namespace {

// xkb-data's file is about 300 KiB.
constexpr std::size_t kRulesXmlLimit = 16 * 1024 * 1024;

// Walks <layout> and <variant> items: each has a <configItem> with a <name>
// and perhaps a <languageList> of <iso639Id>.
struct Walk {
  std::vector<std::string> path;  // open elements
  std::string layout;             // the name of the layout being read
  std::string variant;            // the name of the variant being read
  std::string layout_language;    // the layout's first language
  std::string variant_language;
  std::string text;
  std::map<std::string, std::string>* out = nullptr;

  bool in(const char* parent, const char* child) const {
    return path.size() >= 2 && path[path.size() - 2] == parent && path.back() == child;
  }
  bool in_layout() const {
    for (const std::string& open : path) {
      if (open == "layout") return true;
    }
    return false;
  }
  // The item (layout or variant) that the open <configItem> describes.
  bool item_is_variant() const {
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      if (*it == "variant") return true;
      if (*it == "layout") return false;
    }
    return false;
  }
};

void on_start(GMarkupParseContext*, const gchar* element, const gchar**, const gchar**, gpointer data, GError**) {
  auto* walk = static_cast<Walk*>(data);
  walk->path.emplace_back(element);
  walk->text.clear();
  if (walk->path.back() == "layout") {
    walk->layout.clear();
    walk->layout_language.clear();
  } else if (walk->path.back() == "variant") {
    walk->variant.clear();
    walk->variant_language.clear();
  }
}

void on_text(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
  static_cast<Walk*>(data)->text.append(text, length);
}

void on_end(GMarkupParseContext*, const gchar*, gpointer data, GError**) {
  auto* walk = static_cast<Walk*>(data);
  if (walk->path.empty()) return;
  if (!walk->in_layout()) {  // models and options have items of their own
    walk->path.pop_back();
    walk->text.clear();
    return;
  }
  const bool variant = walk->item_is_variant();
  if (walk->in("configItem", "name")) {
    (variant ? walk->variant : walk->layout) = walk->text;
  } else if (walk->in("languageList", "iso639Id")) {
    std::string& language = variant ? walk->variant_language : walk->layout_language;
    if (language.empty()) language = walk->text;
  } else if (walk->path.back() == "configItem" && !variant && !walk->layout.empty()) {
    // The layout's own item ends before its variants begin.
    if (!walk->layout_language.empty()) walk->out->emplace(walk->layout, walk->layout_language);
  } else if (walk->path.back() == "variant" && !walk->layout.empty() && !walk->variant.empty()) {
    const std::string& language = walk->variant_language.empty() ? walk->layout_language : walk->variant_language;
    if (!language.empty()) walk->out->emplace(walk->layout + "(" + walk->variant + ")", language);
  }
  walk->path.pop_back();
  walk->text.clear();
}

} // namespace

LayoutLanguages LayoutLanguages::read(const std::filesystem::path& file) {
  Result<std::string, FileReadError> xml = read_whole_file(file, kRulesXmlLimit);
  if (!xml) return {};
  return parse(*xml);
}

LayoutLanguages LayoutLanguages::parse(const std::string& xml) {
  LayoutLanguages languages;
  Walk walk;
  walk.out = &languages.languages_;
  GMarkupParser parser{on_start, on_end, on_text, nullptr, nullptr};
  GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_TREAT_CDATA_AS_TEXT, &walk, nullptr);
  // What was read before an error stays: a damaged tail costs only its layouts.
  if (g_markup_parse_context_parse(context, xml.data(), static_cast<gssize>(xml.size()), nullptr)) {
    g_markup_parse_context_end_parse(context, nullptr);
  }
  g_markup_parse_context_free(context);
  return languages;
}

std::string LayoutLanguages::language(const std::string& layout) const {
  if (auto found = languages_.find(layout); found != languages_.end()) return found->second;
  // A variant the description does not list speaks its layout's language.
  if (auto open = layout.find('('); open != std::string::npos) {
    if (auto found = languages_.find(layout.substr(0, open)); found != languages_.end()) return found->second;
  }
  return {};
}

} // namespace pivra
