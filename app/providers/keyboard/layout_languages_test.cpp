/*
 * Checks the language lookup twice: against the xkb-data installed on the machine and against a
 * small description written into the test. The first shows that the real file is understood, the
 * second pins down the fallbacks and the handling of damaged input.
 */
#include "app/providers/keyboard/layout_languages.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

// Needs xkb-data on the machine, because read() without a path opens the system's evdev.xml.
TEST(LayoutLanguages, ReadsTheLanguagesXkbDataGivesLayoutsAndVariants) {
  LayoutLanguages installed = LayoutLanguages::read();
  ASSERT_GT(installed.size(), 100u);
  EXPECT_EQ(installed.language("de"), "deu");
  EXPECT_EQ(installed.language("de(nodeadkeys)"), "deu");
  EXPECT_EQ(installed.language("us"), "eng");
  EXPECT_EQ(installed.language("fr"), "fra");
  EXPECT_EQ(installed.language("no-such-layout"), "");
  EXPECT_EQ(LayoutLanguages::read("/nonexistent/evdev.xml").size(), 0u);
}

// The layout "ca" is "fra"; its variant "eng" names a language of its own, while "multix" names
// none and takes the layout's. The model and the options use the same configItem elements but must
// not add entries.
TEST(LayoutLanguages, AVariantSpeaksItsOwnLanguageElseItsLayouts) {
  const std::string xml = R"(<?xml version="1.0"?>
<xkbConfigRegistry>
  <modelList><model><configItem><name>pc105</name></configItem></model></modelList>
  <layoutList>
    <layout>
      <configItem><name>ca</name><languageList><iso639Id>fra</iso639Id></languageList></configItem>
      <variantList>
        <variant><configItem><name>eng</name><languageList><iso639Id>eng</iso639Id></languageList></configItem></variant>
        <variant><configItem><name>multix</name></configItem></variant>
      </variantList>
    </layout>
    <layout><configItem><name>brai</name></configItem></layout>
  </layoutList>
  <optionList><group><configItem><name>grp</name></configItem>
    <option><configItem><name>grp:switch</name></configItem></option></group></optionList>
</xkbConfigRegistry>)";
  LayoutLanguages languages = LayoutLanguages::parse(xml);
  EXPECT_EQ(languages.language("ca"), "fra");
  EXPECT_EQ(languages.language("ca(eng)"), "eng");
  EXPECT_EQ(languages.language("ca(multix)"), "fra");
  // Not in the description at all, so the lookup cuts the name at the bracket and finds "ca".
  EXPECT_EQ(languages.language("ca(unlisted)"), "fra");
  EXPECT_EQ(languages.language("brai"), "");
  EXPECT_EQ(languages.language("grp"), "");
  // What came before a damaged part is kept.
  EXPECT_EQ(LayoutLanguages::parse(xml.substr(0, xml.find("<layout><configItem><name>brai")) + "<<<").language("ca"),
            "fra");
}

} // namespace
} // namespace pivra
