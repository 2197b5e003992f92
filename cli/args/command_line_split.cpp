/*
 * Splits one UTF-16 command line with a single index that moves forward through two loops: the
 * first reads the program name, the second every later argument, where backslashes can escape
 * quotation marks. Converting an argument to UTF-8 is a separate step for the caller. Neither step
 * can report an error: an unclosed quotation mark simply runs to the end of the line.
 */
#include "cli/args/command_line_split.h"

namespace pivra::cli {
namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

} // namespace

std::vector<std::u16string> split_command_line(std::u16string_view line, std::u16string_view module_path) {
  if (line.empty()) return {std::u16string(module_path)};

  std::vector<std::u16string> args;
  std::size_t i = 0;

  // The program: quotation marks only switch quoting; backslashes are literal.
  std::u16string program;
  bool quoting = false;
  for (; i < line.size(); ++i) {
    const char16_t c = line[i];
    if (c == u'"') {
      quoting = !quoting;
    } else if (is_blank(c) && !quoting) {
      break;
    } else {
      program += c;
    }
  }
  // A line that begins with a blank ends the loop at once, so argument 0 is then empty.
  args.push_back(std::move(program));
  while (i < line.size() && is_blank(line[i])) ++i;

  std::u16string current;
  quoting = false;
  while (i < line.size()) {
    const char16_t c = line[i];
    if (is_blank(c) && !quoting) {
      args.push_back(std::move(current));
      current.clear();
      while (i < line.size() && is_blank(line[i])) ++i;
      continue;
    }
    if (c == u'\\') {
      std::size_t run = 0;
      while (i < line.size() && line[i] == u'\\') ++run, ++i;
      // Backslashes count as escapes only before a quotation mark: three give one backslash and a
      // literal mark, while four give two and leave the mark to act as quoting in the next turn.
      if (i < line.size() && line[i] == u'"') {
        current.append(run / 2, u'\\');
        if (run % 2 == 1) {
          current += u'"';
          ++i;
        }
      } else {
        current.append(run, u'\\');
      }
      continue;
    }
    if (c == u'"') {
      if (!quoting) {
        quoting = true;
        ++i;
      } else if (i + 1 < line.size() && line[i + 1] == u'"') {
        current += u'"';
        i += 2;
      } else if (i + 1 == line.size()) {
        args.push_back(std::move(current));
        return args;
      } else {
        quoting = false;
        ++i;
      }
      continue;
    }
    current += c;
    ++i;
  }
  // `quoting` keeps the empty argument that a lone final mark opens, as in `p x "`; trailing
  // blanks alone add nothing.
  if (!current.empty() || quoting) args.push_back(std::move(current));
  return args;
}

std::string utf16_to_text(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  auto put = [&out](char32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      put(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      put(unit);  // a lone surrogate keeps its own (invalid) three-byte form
    }
  }
  return out;
}

} // namespace pivra::cli
