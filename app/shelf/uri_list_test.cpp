/*
 * Checks the URI texts in both directions: exact output for the writers, tables of accepted and
 * refused input for the readers, and a round trip through both. The readers are given "desk" as
 * the machine's own name, so results do not depend on where the tests run.
 */
#include "app/shelf/uri_list.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

namespace fs = std::filesystem;

TEST(UriList, WritesPercentEncodedFileUrisEndedByCrLf) {
  EXPECT_EQ(file_uri("/tmp/a b/ü%#?.txt"), "file:///tmp/a%20b/%C3%BC%25%23%3F.txt");
  EXPECT_EQ(file_uri("/x/A-z_0.9~"), "file:///x/A-z_0.9~");
  // Neither a byte that is not valid UTF-8 nor a line feed may reach the list raw; an unescaped
  // line feed would split the entry in two.
  EXPECT_EQ(file_uri("/bad/\xff\n"), "file:///bad/%FF%0A");
  EXPECT_EQ(build_uri_list({"/a", "/b c"}), "file:///a\r\nfile:///b%20c\r\n");
  EXPECT_EQ(build_uri_list({}), "");
  EXPECT_EQ(copied_files_text({"/a b"}), "copy\nfile:///a%20b");
  EXPECT_EQ(copied_files_text({"/a", "/b"}), "copy\nfile:///a\nfile:///b");
}

TEST(UriList, ReadsLocalFilesAndSkipsEverythingElse) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  // The first rows must decode, including lower-case escapes, a host in mixed case and a raw
  // space; rows with nullopt must be refused as a whole, not partly decoded.
  const Case cases[] = {
      {"file:///tmp/a%20b", "/tmp/a b"},
      {"file:///tmp/%c3%bc", "/tmp/\xC3\xBC"},
      {"file:///tmp/%FF", "/tmp/\xff"},
      {"file://localhost/tmp/a", "/tmp/a"},
      {"file://LocalHost/tmp/a", "/tmp/a"},
      {"file://desk/tmp/a", "/tmp/a"},
      {"FILE:///tmp/a", "/tmp/a"},
      {"file:/tmp/a", "/tmp/a"},
      {"file:///tmp/a b", "/tmp/a b"},
      {"file://elsewhere/tmp/a", std::nullopt},
      {"http://desk/tmp/a", std::nullopt},
      {"https:///tmp/a", std::nullopt},
      {"/tmp/a", std::nullopt},
      {"file://", std::nullopt},
      {"file:tmp/a", std::nullopt},
      {"file:///tmp/a%00b", std::nullopt},
      {"file:///tmp/a%2Fb", std::nullopt},
      {"file:///tmp/a%2", std::nullopt},
      {"file:///tmp/a%zz", std::nullopt},
      {"file:///tmp/a#frag", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<fs::path> read = path_from_file_uri(c.uri, "desk");
    std::optional<fs::path> expected;
    if (c.path) expected = fs::path(*c.path);
    EXPECT_EQ(read, expected) << c.uri;
  }
  EXPECT_EQ(path_from_file_uri("file://desk/tmp/a", ""), std::nullopt) << "no host name known";
}

TEST(UriList, ReadsListsLineByLine) {
  struct Case {
    std::string text;
    std::vector<fs::path> paths;
  };
  // The row with an explicit length of 12 keeps its final NUL, which a plain literal would lose.
  // That NUL forms a last line of its own, is trimmed to nothing and is skipped.
  const Case cases[] = {
      {"file:///a\r\nfile:///b\r\n", {"/a", "/b"}},
      {"file:///a\r\nfile:///b", {"/a", "/b"}},
      {"file:///a\nfile:///b\n", {"/a", "/b"}},
      {"# a comment\r\nfile:///a\r\n\r\nhttp://x/y\r\nfile://other/b\r\nfile:///c%00\r\nfile:///d\r\n", {"/a", "/d"}},
      {std::string("file:///a\r\n\0", 12), {"/a"}},
      {"", {}},
      {"# only\r\nhttp://x/\r\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(paths_from_uri_list(c.text, "desk"), c.paths) << c.text;

  // Ten thousand paths must come back complete and in order.
  std::vector<fs::path> many;
  for (int i = 0; i < 10000; ++i) many.push_back("/files/" + std::to_string(i));
  EXPECT_EQ(paths_from_uri_list(build_uri_list(many), "desk"), many);
}

} // namespace
} // namespace pivra
