// Partial files and final names of files received from a phone.

#include "app/phone/received_file_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.h"
#include "phone/file_names.h"

namespace pivra {
namespace {

// Each case gives a name, the file system's limit and the expected result, which is at most the
// limit less 7 bytes.
TEST(ReceivedFilePaths, NamesAreCappedToTheFileSystemsLimitWithRoomForANumber) {
  // 100 characters of three bytes each, so a cut at a careless byte would split one.
  const std::string cjk = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "\xE6\x96\x87";
    return text;
  }();
  struct Case {
    std::string name;
    std::size_t limit;
    std::string capped;
  };
  const Case cases[] = {
      {"short.txt", 255, "short.txt"},
      {std::string(248, 'a'), 255, std::string(248, 'a')},
      {std::string(249, 'a'), 255, std::string(248, 'a')},
      {std::string(250, 'a') + ".txt", 255, std::string(244, 'a') + ".txt"},
      {cjk + ".txt", 100, cjk.substr(0, 87) + ".txt"},                  // 89 bytes for the stem: 29 whole characters
      {cjk + ".abcdefghijklmnopq", 60, cjk.substr(0, 51)},              // an extension over 16 bytes is not kept
      {std::string(17, 'b') + " ." + std::string(30, 'c') + ".txt", 30, std::string(17, 'b') + ".txt"},  // a cut before " ." drops it
  };
  for (const Case& c : cases) {
    const std::string capped = capped_file_name(c.name, c.limit);
    EXPECT_EQ(capped, c.capped) << c.name.size() << " bytes, limit " << c.limit;
    // The longest numbered form, with " (9999)" added, must still fit.
    EXPECT_LE(capped.size() + kNumberRoom, c.limit);
  }
}

// The ending is compared without regard to case and needs its dot: "pivra-part" is one byte too
// short, and an ending in the middle of a name does not count.
TEST(ReceivedFilePaths, APartialLookingNameIsMadeSafe) {
  const std::pair<const char*, const char*> cases[] = {
      {".ab12.pivra-part", ".ab12.pivra-part_"},
      {"x.PIVRA-Part", "x.PIVRA-Part_"},
      {"pivra-part", "pivra-part"},
      {"a.pivra-part.txt", "a.pivra-part.txt"},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(unlike_partial_file(name), safe);
  EXPECT_EQ(partial_file_path("/dl", "ab12"), std::filesystem::path("/dl/.ab12.pivra-part"));
}

// Goes through what may already sit at the partial name: an old file, a link, a pipe and a folder.
TEST(ReceivedFilePaths, ThePartialFileIsAnEmptiedRegularFileNeverThroughALink) {
  TempFolder folder;
  const auto partial = folder / ".t.pivra-part";
  // Old content and execute permission must both be gone after the open.
  write_test_file(partial, "left from an earlier run");
  ::chmod(partial.c_str(), 0755);
  Result<OwnedFile> opened = open_partial_file(partial);
  ASSERT_TRUE(opened) << opened.error().message;
  struct stat info {};
  ASSERT_EQ(::fstat(opened->fd(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_EQ(info.st_mode & 0111, 0u);

  const auto linked = folder / ".l.pivra-part";
  write_test_file(folder / "target", "keep");
  std::filesystem::create_symlink(folder / "target", linked);
  // The text is the system's for ELOOP, which O_NOFOLLOW gives when the last part of the path is a
  // link.
  EXPECT_EQ(open_partial_file(linked).error().message, "Too many levels of symbolic links");
  EXPECT_EQ(read_test_file(folder / "target"), "keep");

  const auto pipe = folder / ".p.pivra-part";
  // Opening a pipe for writing normally waits for a reader; if that came back, the test would hang
  // here.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(open_partial_file(pipe)) << "a pipe nobody reads never holds the connection";
  std::filesystem::create_directory(folder / ".d.pivra-part");
  EXPECT_FALSE(open_partial_file(folder / ".d.pivra-part"));
}

// Covers the three ways out of the search: a numbered name, the last resort and an error.
TEST(ReceivedFilePaths, TheMoveNeverReplacesAFile) {
  TempFolder folder;
  // Each successful move uses up the partial file, so it is written anew for each try.
  auto partial = [&] {
    write_test_file(folder / ".t.pivra-part", "new");
    return folder / ".t.pivra-part";
  };
  write_test_file(folder / "report.pdf", "old");
  // The link points at nothing, so a check that follows links would call "report (2).pdf" free.
  std::filesystem::create_symlink(folder / "nowhere", folder / "report (2).pdf");
  Result<std::filesystem::path> moved = move_to_free_name(partial(), "report.pdf", 0);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, folder / "report (3).pdf") << "a dangling link takes its name too";
  EXPECT_EQ(read_test_file(folder / "report.pdf"), "old");
  EXPECT_FALSE(std::filesystem::exists(folder / ".t.pivra-part"));

  // Together with the plain "a.txt" below, this takes all 9999 names of the first loop.
  for (std::uint32_t n = 2; n <= kLastNumberedName; ++n) write_test_file(folder / numbered_file_name("a.txt", n), "");
  write_test_file(folder / "a.txt", "");
  // The 7 sits above the low 32 bits and is dropped, so numbering starts at 123456; that one is
  // taken, which leads to 123457.
  const std::uint64_t now = (std::uint64_t{7} << 32) + 123456;
  write_test_file(folder / "a (123456).txt", "taken");
  moved = move_to_free_name(partial(), "a.txt", now);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, folder / "a (123457).txt") << "the last resort is numbered from the time's low 32 bits";
  EXPECT_EQ(read_test_file(folder / "a (123456).txt"), "taken");

  // "b.txt" is free but there is nothing to move, so the error comes back at once and no further
  // names are tried.
  EXPECT_FALSE(move_to_free_name(folder / ".gone.pivra-part", "b.txt", 0));
}

} // namespace
} // namespace pivra
