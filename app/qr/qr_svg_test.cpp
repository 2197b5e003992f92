// The SVG is checked the way a phone sees it: drawn to pixels by
// rsvg-convert and read back by ZXingReader.

#include "app/qr/qr_svg.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

// What the reader found in the picture; `level` stays empty when its report names none.
struct Reading {
  std::string bytes;
  std::string level;
};

// Runs `command` through the shell with its output collected; the paths it
// names are the test's own temporary files.
std::string run_collecting(const std::string& command) {
  std::string out;
  // If the shell can't be started the result is empty, and the comparison in the test fails.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

// Reads the picture twice, since the content and the error correction level come from different
// outputs: -bytes gives the content alone, the plain report has the "EC Level:" line. Both files
// are overwritten for each case.
Reading render_and_read(const TempFolder& folder, const std::string& svg) {
  const auto svg_path = folder / "code.svg";
  const auto png_path = folder / "code.png";
  write_test_file(svg_path, svg);
  EXPECT_EQ(std::system(("rsvg-convert -o '" + png_path.string() + "' '" + svg_path.string() + "'").c_str()), 0);
  Reading reading;
  reading.bytes = run_collecting("ZXingReader -format QRCode -bytes '" + png_path.string() + "'");
  std::smatch level;
  const std::string report = run_collecting("ZXingReader -format QRCode '" + png_path.string() + "'");
  if (std::regex_search(report, level, std::regex(R"(EC Level:\s*(\S+))"))) reading.level = level[1];
  return reading;
}

// Takes the first match, which for width and height is the svg element's own, in pixels; the rect
// further on repeats both names in modules. -1 means not found.
int attribute(const std::string& svg, const std::string& name) {
  std::smatch found;
  if (!std::regex_search(svg, found, std::regex(name + R"re(="(\d+)")re"))) return -1;
  return std::stoi(found[1]);
}

// The picture's width in modules, quiet zone included. The second number has to be there but isn't
// compared.
int view_box_units(const std::string& svg) {
  std::smatch found;
  if (!std::regex_search(svg, found, std::regex(R"re(viewBox="0 0 (\d+) (\d+)")re"))) return -1;
  return std::stoi(found[1]);
}

TEST(QrSvg, DrawnCodesReadBackWithTheirLevelAndSize) {
  struct Case {
    std::string text;
    QrSvgStyle style;
    const char* level;
  };
  const QrSvgStyle pairing{QrLevel::medium, 8, 220, "#000", "#fff"};
  const QrSvgStyle panel{QrLevel::low, 1, 240, "#000000", "#ffffff"};
  // The cases cover a long pairing address, a short link at level L, text with characters of two,
  // three and four UTF-8 bytes, and a long run of digits, which the encoder can pack more tightly
  // than bytes.
  const Case cases[] = {
      {"pivra://pair?v=1&name=MY%20PC&hosts=192.168.1.20&port=47801&secret="
       "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8",
       pairing, "M"},
      {"https://example.com/a?b=c", panel, "L"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", {QrLevel::medium, 1, 240, "#000000", "#ffffff"}, "M"},
      {std::string(300, '7'), pairing, "M"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    std::optional<std::string> svg = qr_svg(c.text, c.style);
    ASSERT_TRUE(svg) << c.text;
    const int pixels = attribute(*svg, "width");
    const int units = view_box_units(*svg);
    EXPECT_EQ(pixels, attribute(*svg, "height"));
    // At least, not exactly: whole pixels per module often overshoot the minimum.
    EXPECT_GE(pixels, c.style.min_picture_pixels) << c.text;
    ASSERT_GT(units, 0);
    EXPECT_EQ(pixels % units, 0) << "whole pixels per module";
    EXPECT_GE(pixels / units, c.style.min_module_pixels);
    EXPECT_NE(svg->find(std::string("fill=\"") + std::string(c.style.dark) + "\""), std::string::npos);
    EXPECT_NE(svg->find(std::string("fill=\"") + std::string(c.style.light) + "\""), std::string::npos);

    Reading reading = render_and_read(folder, *svg);
    // Compares the reader's whole output, so even an added line break would fail here.
    EXPECT_EQ(reading.bytes, c.text);
    EXPECT_EQ(reading.level, c.level) << c.text;
  }
}

TEST(QrSvg, TextNoSymbolHoldsGivesNothing) {
  // Lower-case letters need a byte each. The largest symbol holds 2331 bytes at M, the default
  // level here, and 2953 at L, so 3000 fit neither, while 2300 fit at L.
  EXPECT_FALSE(qr_svg(std::string(3000, 'x'), QrSvgStyle{}));
  EXPECT_TRUE(qr_svg(std::string(2300, 'x'), QrSvgStyle{QrLevel::low}));
}

} // namespace
} // namespace pivra
