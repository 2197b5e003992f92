/*
 * Runs the download name, size and age rules over tables of inputs and expected results, most of
 * them chosen at a limit where the answer changes. No files are made: names and times are plain
 * values.
 */
#include "app/providers/downloads/download_names.h"

#include <gtest/gtest.h>

namespace pivra {
namespace {

// The rows that are not partial fail at different steps: "notes.txt" has too short an extension,
// "file.parts" passes the length test but is not in the table, and "file.part\xff" is not valid
// UTF-8. A bad byte in the stem is only replaced. In "..part" the last dot leaves the stem ".",
// whose leading dot means no final name.
TEST(DownloadNames, TellsPartialDownloadsAndTheirFinalNames) {
  struct Case {
    std::string name;
    std::optional<PartialDownload> kind;
  };
  const Case cases[] = {
      {"report.pdf.crdownload", PartialDownload{"report.pdf"}},
      {"archive.tar.gz.PART", PartialDownload{"archive.tar.gz"}},
      {"FILE.ZIP.CRDOWNLOAD", PartialDownload{"FILE.ZIP"}},
      {"movie.mkv.partial", PartialDownload{"movie.mkv"}},
      {"setup.exe.download", PartialDownload{"setup.exe"}},
      {"song.mp3.opdownload", PartialDownload{"song.mp3"}},
      {"Unconfirmed 123.crdownload", PartialDownload{}},
      {".tmp123.part", PartialDownload{}},
      {"..part", PartialDownload{}},
      {"caf\xe9.txt.part", PartialDownload{"caf\uFFFD.txt"}},
      {"Unconfirmed.crdownload", PartialDownload{"Unconfirmed"}},
      {"notes.txt", std::nullopt},
      {".crdownload", std::nullopt},
      {"crdownload", std::nullopt},
      {"file.", std::nullopt},
      {"file.parts", std::nullopt},
      {"file.p\xe4rt", std::nullopt},
      {"file.part\xff", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(download_entry_kind(c.name), c.kind) << c.name;
}

TEST(DownloadNames, WritesSizesInBinaryUnitsUpToTerabytes) {
  // 2 to the power 40 is 1024 four times over, the size of the largest unit; beyond it only the
  // number grows, as in "2048 TB".
  const std::uint64_t tb = 1ull << 40;
  const std::pair<std::uint64_t, std::string> cases[] = {
      {0, "0 B"},           {512, "512 B"},        {1023, "1023 B"},         {1024, "1.0 KB"},
      {1536, "1.5 KB"},     {102400, "100 KB"},    {150000, "146 KB"},       {1048575, "1024 KB"},
      {1048576, "1.0 MB"},  {1258291, "1.2 MB"},   {5 * tb, "5.0 TB"},       {2048 * tb, "2048 TB"},
      {UINT64_MAX, "16777216 TB"},
  };
  // 150000 bytes are 146.48 KB and lose their decimals because they are over 100; 1536 bytes are
  // 1.5 KB and keep one.
  for (const auto& [bytes, text] : cases) EXPECT_EQ(file_size_text(bytes), text) << bytes;
}

TEST(DownloadNames, ShortensLongNamesToTheirEnds) {
  const std::string sixty(60, 'a');
  EXPECT_EQ(short_file_name(sixty), sixty);
  std::string long_name;
  for (int i = 0; i < 200; ++i) long_name += static_cast<char>('A' + i % 26);
  // 184 is 200 - 16, where the last 16 letters begin.
  EXPECT_EQ(short_file_name(long_name), long_name.substr(0, 40) + "…" + long_name.substr(184));
  // Characters, not bytes: 61 two-byte letters.
  std::string umlauts;
  // At 61 letters the name is one over the limit, so 5 letters in the middle give way to the "…".
  for (int i = 0; i < 61; ++i) umlauts += "ü";
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "ü";
  expected += "…";
  for (int i = 0; i < 16; ++i) expected += "ü";
  EXPECT_EQ(short_file_name(umlauts), expected);
  // The longest name a Linux file system allows.
  EXPECT_EQ(short_file_name(std::string(255, 'x') + ".pdf").size(), 40u + 3u + 16u);
}

TEST(DownloadNames, RecentFilesAreAtMostTheAgeOldAndNotFromTheFuture) {
  // The base time is large enough that its distance to INT64_MIN, in the last row, does not fit a
  // signed 64-bit number.
  const FileTimeNs now = 1'800'000'000'000'000'000;
  const std::pair<FileTimeNs, bool> cases[] = {
      {now, true},
      {now - 2'000'000'000, true},
      {now - 5'000'000'000, true},   // exactly 5000 ms
      {now - 5'000'999'999, true},   // still 5000 whole milliseconds
      {now - 5'001'000'000, false},
      {now - 6'000'000'000, false},
      {now + 1, false},              // written after now
      {INT64_MIN, false},
  };
  for (const auto& [written, recent] : cases) EXPECT_EQ(is_recent_file(now, 5000, written), recent) << written;
}

} // namespace
} // namespace pivra
