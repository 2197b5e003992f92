/*
 * Checks the splitter against a table of lines and their expected arguments, then the conversion
 * to UTF-8, and finally both ends of the chain: text converted from a lone surrogate goes through
 * the real grammar and must come back as a usage error. The splitter's results are compared as
 * UTF-16, so a fault in the conversion cannot hide one in the splitting.
 */
#include "cli/args/command_line_split.h"

#include "cli/args/cli_definition.h"
#include "cli/args/parser.h"

#include <gtest/gtest.h>

namespace pivra::cli {
namespace {

std::string narrow(const std::u16string& s) { return utf16_to_text(s); }

TEST(CommandLineSplit, QuotingAndBackslashRules) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> args;
  };
  const Case cases[] = {
      {u"pivra.exe push \"a b\" c", {u"pivra.exe", u"push", u"a b", u"c"}},
      {u"pivra.exe push a   ", {u"pivra.exe", u"push", u"a"}},
      {u"pivra.exe\tpush\t\ta", {u"pivra.exe", u"push", u"a"}},
      {u"pivra.exe push \"\" x", {u"pivra.exe", u"push", u"", u"x"}},
      {u"pivra.exe push \"\"", {u"pivra.exe", u"push", u""}},
      {u"\"C:\\Program Files\\Pivra\\pivra.exe\" ls", {u"C:\\Program Files\\Pivra\\pivra.exe", u"ls"}},
      // The program name keeps backslashes before quotation marks too.
      {u"\"C:\\dir\\\\\"x y", {u"C:\\dir\\\\x", u"y"}},
      {u"p push \"say \"\"hi\"\"\"", {u"p", u"push", u"say \"hi\""}},
      {u"p a\\\\b", {u"p", u"a\\\\b"}},
      {u"p a\\\"b", {u"p", u"a\"b"}},
      {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
      {u"p \"C:\\dir\\\\\"", {u"p", u"C:\\dir\\"}},
      {u"p \\\\\\\\\"a b\"", {u"p", u"\\\\a b"}},
      {u"p a\"\"b", {u"p", u"ab"}},
      {u"p \"a\"b c", {u"p", u"ab", u"c"}},
      {u"p \"unclosed rest  of line", {u"p", u"unclosed rest  of line"}},
      {u"p x \"", {u"p", u"x", u""}},
      {u"p", {u"p"}},
      {u"p   ", {u"p"}},
  };
  for (const auto& c : cases) {
    // This module path equals no expected argument 0, so falling back on it for a line that isn't
    // empty would fail the case.
    EXPECT_EQ(split_command_line(c.line, u"C:\\pivra.exe"), c.args) << narrow(c.line);
  }
}

TEST(CommandLineSplit, EmptyLineIsTheProgramAlone) {
  EXPECT_EQ(split_command_line(u"", u"C:\\Tools\\pivra.exe"), std::vector<std::u16string>{u"C:\\Tools\\pivra.exe"});
  EXPECT_EQ(split_command_line(u"", u""), std::vector<std::u16string>{u""});
}

TEST(CommandLineSplit, ConversionKeepsLoneSurrogatesForTheParserToRefuse) {
  EXPECT_EQ(utf16_to_text(u"caf\u00E9 \U0001F600"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
  const std::u16string lone{u'a', static_cast<char16_t>(0xD800), u'b'};
  const std::string text = utf16_to_text(lone);
  // The literal is in two pieces because `\x80b` would be read as one longer hex escape.
  EXPECT_EQ(text, "a\xED\xA0\x80" "b");

  ParseOutcome outcome = parse_arguments(build_cli_definition(), "pivra", {"push", text});
  ASSERT_TRUE(std::holds_alternative<ParserExit>(outcome));
  EXPECT_EQ(std::get<ParserExit>(outcome).exit_code, 2);
  // The message with its newline is 34 characters long; the usage text that follows is not
  // compared.
  EXPECT_EQ(std::get<ParserExit>(outcome).text.substr(0, 34), "error: invalid UTF-8 was detected\n");
}

} // namespace
} // namespace pivra::cli
