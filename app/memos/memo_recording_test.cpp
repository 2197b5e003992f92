// The memo's samples, level and WAV file: the conversion of every microphone
// format, the header byte for byte while recording and at the end, and the
// recorder's outcomes over a microphone in memory.

#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/memos/fake_memo_capture.h"
#include "app/memos/memo_recorder.h"
#include "app/memos/memo_samples.h"
#include "app/memos/memo_status.h"
#include "app/memos/wav_file.h"
#include "core/testing/full_disk.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

// Writes the low `size` bytes of each value, lowest first, which also gives packed 24-bit samples:
// -256 in three bytes becomes 00 ff ff.
std::vector<std::uint8_t> le_bytes(std::initializer_list<std::int64_t> values, std::size_t size) {
  std::vector<std::uint8_t> out;
  for (std::int64_t v : values) {
    for (std::size_t b = 0; b < size; ++b) out.push_back(static_cast<std::uint8_t>((v >> (8 * b)) & 0xff));
  }
  return out;
}

// Copies the floats in the host's byte order, the same way read_sample reads them back.
std::vector<std::uint8_t> float_bytes(std::initializer_list<float> values) {
  std::vector<std::uint8_t> out;
  for (float f : values) {
    std::uint8_t raw[4];
    std::memcpy(raw, &f, 4);
    out.insert(out.end(), raw, raw + 4);
  }
  return out;
}

struct ConversionCase {
  const char* name;
  CaptureFormat format;
  std::vector<std::uint8_t> bytes;
  std::vector<std::int16_t> expected;
};

// The s16 and s24 maxima differ on purpose: 32767 / 32768 * 32767 is just above 32766 and rounds
// down to it, while 8388607 / 8388608 * 32767 is about 32766.996 and rounds up to 32767. In the
// last case the channels -32768 and 32767 average to -0.5 / 32768, which scales to just under half
// a step and becomes 0.
TEST(MemoSamples, EveryFormatBecomesOneRoundedMonoSamplePerFrame) {
  const ConversionCase cases[] = {
      {"s16 mono", {SampleFormat::s16, 1, 8000}, le_bytes({-32768, -1, 0, 16384, 32767}, 2),
       {-32767, -1, 0, 16384, 32766}},
      // -1/32768 * 32767 = -0.99997 rounds to -1; 0.5 * 32767 = 16383.5 rounds away from zero.
      {"s24 sign extension", {SampleFormat::s24, 1, 8000}, le_bytes({-8388608, -256, 4194304, 8388607}, 3),
       {-32767, -1, 16384, 32767}},
      {"s32", {SampleFormat::s32, 1, 8000}, le_bytes({-2147483648LL, -65536, 1073741824}, 4), {-32767, -1, 16384}},
      {"float clamped", {SampleFormat::f32, 1, 8000}, float_bytes({-1.5f, -0.25f, 1.0f, 2.0f}),
       {-32767, -8192, 32767, 32767}},
      // Frames average their channels: (0.5 + -0.25) / 2 = 0.125.
      {"stereo float averaged", {SampleFormat::f32, 2, 48000}, float_bytes({0.5f, -0.25f, -1.0f, -1.0f, 1.0f, -1.0f}),
       {4096, -32767, 0}},
      {"stereo s16 averaged", {SampleFormat::s16, 2, 8000}, le_bytes({-32768, 32767, -20000, -20000}, 2),
       {0, -19999}},
  };
  for (const ConversionCase& c : cases) {
    std::vector<std::int16_t> out;
    // A frame holds one sample of every channel, so 8 bytes of stereo s16 are two frames.
    const std::size_t frame_bytes = bytes_per_sample(c.format.format) * c.format.channels;
    convert_frames(c.bytes.data(), c.bytes.size() / frame_bytes, c.format, out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
  // The 7 already in the vector shows that samples are appended, not replaced. Three stereo frames
  // of null data add three zeros, not six, because the output is mono.
  std::vector<std::int16_t> silence{7};
  convert_frames(nullptr, 3, {SampleFormat::f32, 2, 48000}, silence);
  EXPECT_EQ(silence, (std::vector<std::int16_t>{7, 0, 0, 0}));
}

TEST(MemoSamples, LevelIsThePeakInDecibelsOverSixty) {
  const std::vector<std::int16_t> quiet{0, 0, 0};
  EXPECT_EQ(packet_level(quiet), 0.0f);
  // The peak goes by magnitude, so the most negative sample counts as full scale.
  const std::vector<std::int16_t> full{-32768, 5};
  EXPECT_FLOAT_EQ(packet_level(full), 1.0f);
  // A peak of 16384 is half of full scale, about -6.02 dB, and (60 - 6.02) / 60 is 0.8997.
  const std::vector<std::int16_t> half{100, -16384};
  EXPECT_NEAR(packet_level(half), 0.8997, 0.0005);
  // A peak of 1 is about -90 dB; the mapping would go below zero and is clamped.
  const std::vector<std::int16_t> faint{1, -1};  // below -60 dB
  EXPECT_EQ(packet_level(faint), 0.0f);
}

TEST(MemoStatusJson, IdleAndRecordingForms) {
  EXPECT_EQ(memo_status_to_json({}), R"({"recording":false,"started_at":null,"level":0.0,"max_ms":0})");
  EXPECT_EQ(memo_status_to_json({true, 1700000000000, 0.9f, 600000}),
            R"({"recording":true,"started_at":1700000000000,"level":0.9,"max_ms":600000})");
}

// Gives two hex digits for each byte, so an offset in the string is twice the offset in the
// header.
std::string hex_header(std::uint32_t rate, std::uint32_t length) {
  std::string out;
  for (std::uint8_t byte : wav_header(rate, length)) out += fmt::format("{:02x}", byte);
  return out;
}

// The RIFF size is the data length plus the 36 header bytes that follow that field: 96000 + 36 =
// 96036, or 0x17724, stored lowest byte first.
TEST(WavFile, HeaderBytesAndSaturation) {
  EXPECT_EQ(hex_header(48000, 96000),
            "52494646"    // RIFF
            "24770100"    // 96036
            "57415645666d7420"
            "10000000" "0100" "0100"
            "80bb0000"    // 48000
            "00770100"    // 96000
            "0200" "1000"
            "64617461" "00770100");
  // 0xFFFFFFF0 + 36 does not fit in 32 bits, so the RIFF size at byte 4 stays at the maximum
  // instead of wrapping to a small number. The data length at byte 40 is still written as given.
  EXPECT_EQ(hex_header(44100, 0xFFFFFFF0u).substr(8, 8), "ffffffff");
  EXPECT_EQ(hex_header(44100, 0xFFFFFFF0u).substr(80, 8), "f0ffffff");
}

// Runs itself on a small tmpfs of its own, filled before the memo starts.
TEST(WavFile, AFullDiskIsAnErrorWithTheSystemsText) {
  const std::optional<std::filesystem::path> full = test::full_disk_folder("64k");
  if (!full) return;
  {
    std::FILE* filler = std::fopen((*full / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    // Flushing after every block makes the full disk show here; without it stdio could hold a
    // block in its buffer and report success.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  Result<WavWriter> writer = WavWriter::create(*full / "memo.wav", 8000);
  // Creating the file is expected to work even now, so the error has to come from writing the
  // audio.
  ASSERT_TRUE(writer.ok()) << writer.error().message;
  const std::vector<std::int16_t> second(8000, 1);
  // Either call may be the one that meets the full disk, and the test accepts both. 8000 samples
  // are 16000 bytes.
  Status written = writer->append(second);
  if (written) written = writer->write_header();
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message.find("No space left on device"), std::string::npos) << written.error().message;
}

// A memo is never written through a link at its name, nor into a device.
TEST(WavFile, NeverThroughALinkNorIntoADevice) {
  TempFolder folder;
  write_test_file(folder / "user-file", "the user's");
  std::filesystem::create_symlink(folder / "user-file", folder / "memo.wav");
  // The refusal alone is not enough: the link's target must also keep its text, which shows that
  // it was not truncated before the check.
  EXPECT_FALSE(WavWriter::create(folder / "memo.wav", 8000).ok());
  EXPECT_EQ(read_test_file(folder / "user-file"), "the user's");
  // On Linux /dev/full is a character device that can be opened, so the refusal must come from the
  // check of the file's kind.
  Result<WavWriter> device = WavWriter::create("/dev/full", 8000);
  ASSERT_FALSE(device.ok());
  EXPECT_EQ(device.error().message, "Not a regular file");
}

// The data length and rate a header gives, read from the file itself.
struct HeaderFields {
  std::uint32_t riff = 0, rate = 0, byte_rate = 0, data = 0;
  std::uint16_t channels = 0, block_align = 0, bits = 0;
};

// Reads the fields at their fixed offsets in a 44-byte WAV header. A file shorter than that gives
// all zeros, so a test comparing lengths fails plainly instead of reading past the end. It works
// on a file still being recorded as well as on a finished one.
HeaderFields read_header(const std::filesystem::path& path) {
  const std::string bytes = read_test_file(path);
  HeaderFields h;
  if (bytes.size() < kWavHeaderBytes) return h;
  std::memcpy(&h.riff, bytes.data() + 4, 4);
  std::memcpy(&h.channels, bytes.data() + 22, 2);
  std::memcpy(&h.rate, bytes.data() + 24, 4);
  std::memcpy(&h.byte_rate, bytes.data() + 28, 4);
  std::memcpy(&h.block_align, bytes.data() + 32, 2);
  std::memcpy(&h.bits, bytes.data() + 34, 2);
  std::memcpy(&h.data, bytes.data() + 40, 4);
  return h;
}

// One run of the recorder with the fake microphone's own clock. The time limit and the moment of
// the stop both follow that clock, so minutes of audio need no real waiting. Tests set up `mic`
// before calling record.
struct Recording {
  TempFolder folder;
  test::FakeMicrophone mic;
  std::atomic<bool> stop{false};
  std::vector<float> levels;

  RecordedMemo record(std::uint64_t stop_at_ms, std::uint64_t max_ms = 600000) {
    // A hook the test has set is kept and called first, so it sees the cycle before the stop flag
    // is raised.
    auto previous = mic.on_cycle;
    mic.on_cycle = [this, previous, stop_at_ms](std::uint64_t now) {
      previous(now);
      if (now >= stop_at_ms) stop = true;
    };
    test::FakeMemoCapture capture(mic);
    RecordRequest request;
    request.folder = folder / "memos";
    request.file_name = "Memo.wav";
    request.max_ms = max_ms;
    request.stop = &stop;
    request.steady_ms = [this] { return mic.now(); };
    request.progress = [this](float level) { levels.push_back(level); };
    return record_memo(capture, request);
  }
};

// Follows one memo from stereo floats to the finished file, and also reads the file from within
// the microphone's cycles to see how far the header has come.
TEST(MemoRecorder, StereoFloatBecomesA16BitMonoFileWithItsHeaderBehindByAtMostASecond) {
  Recording r;
  const CaptureFormat format{SampleFormat::f32, 2, 48000};
  r.mic.audio = [&](std::uint64_t) { return test::frames_of(format, 0.25); };
  std::vector<std::uint32_t> lengths_seen;
  r.mic.on_cycle = [&](std::uint64_t now) {
    // At 1100 ms one full second has been put in the header, at 2500 ms two: 96000 and 192000
    // bytes at two bytes a sample.
    if (now == 1100 || now == 2500) lengths_seen.push_back(read_header(r.folder / "memos" / "Memo.wav").data);
  };
  const RecordedMemo memo = r.record(3000);
  EXPECT_EQ(memo.outcome, (MemoOutcome{true, 3000, false, ""}));
  ASSERT_TRUE(memo.path);
  EXPECT_EQ(*memo.path, r.folder / "memos" / "Memo.wav");
  // The header is rewritten with each second of audio (whole 20 ms packets).
  EXPECT_EQ(lengths_seen, (std::vector<std::uint32_t>{96000, 192000}));

  const HeaderFields h = read_header(*memo.path);
  EXPECT_EQ(h.rate, 48000u);
  EXPECT_EQ(h.byte_rate, 96000u);
  EXPECT_EQ(h.channels, 1u);
  EXPECT_EQ(h.block_align, 2u);
  EXPECT_EQ(h.bits, 16u);
  EXPECT_EQ(h.data, 3u * 96000u);
  // The RIFF size leaves out its own field and the four bytes before it, 8 of the 44 header bytes.
  EXPECT_EQ(h.riff, h.data + 36);
  const std::string bytes = read_test_file(*memo.path);
  EXPECT_EQ(bytes.size(), kWavHeaderBytes + h.data);
  std::int16_t first = 0;
  std::memcpy(&first, bytes.data() + kWavHeaderBytes, 2);
  EXPECT_EQ(first, 8192);  // 0.25 * 32767 rounded
  // One level for each 20 ms cycle: 3000 / 20 = 150.
  EXPECT_EQ(r.levels.size(), 150u);
  // A sample of 8192 is a quarter of full scale, about -12.04 dB, which maps to 0.799.
  EXPECT_NEAR(r.levels.front(), (20 * std::log10(8192.0 / 32768) + 60) / 60, 1e-4);
}

// The stop time of the limit case is never reached, so only max_ms can end that run. The other two
// end by the flag and must not be marked as stopped at the limit.
TEST(MemoRecorder, DurationsLimitsAndStops) {
  struct Case {
    const char* name;
    std::uint64_t stop_at_ms;
    std::uint64_t max_ms;
    MemoOutcome expected;
  };
  const Case cases[] = {
      {"stopped at 0.2 s", 200, 600000, {true, 200, false, ""}},
      {"stopped at 61.5 s", 61500, 600000, {true, 61500, false, ""}},
      // The limit is looked at once per cycle, before the wait.
      {"one-minute limit", 999999, 60000, {true, 60000, true, ""}},
  };
  for (const Case& c : cases) {
    Recording r;
    r.mic.format = std::optional<CaptureFormat>(CaptureFormat{SampleFormat::s16, 1, 16000});
    const RecordedMemo memo = r.record(c.stop_at_ms, c.max_ms);
    EXPECT_EQ(memo.outcome, c.expected) << c.name;
    // Mono at 16000 Hz with two bytes a sample is 32 bytes for each millisecond, so 200 ms give
    // 6400 bytes.
    EXPECT_EQ(read_header(*memo.path).data, c.expected.duration_ms * 32) << c.name;
    // The capture is stopped exactly once, whatever ended the loop.
    EXPECT_EQ(r.mic.stops.load(), 1) << c.name;
  }
}

// Silence still takes up time in the file: a second of gaps gives a full second of zero samples
// and 50 levels of 0.
TEST(MemoRecorder, GapsAreSilenceAndAStopBeforeTheFirstCycleLeavesAnEmptyMemo) {
  Recording r;
  r.mic.gaps = true;
  const RecordedMemo gaps = r.record(1000);
  EXPECT_EQ(gaps.outcome, (MemoOutcome{true, 1000, false, ""}));
  const std::string bytes = read_test_file(*gaps.path);
  // Searches from the end of the header for a byte that is not zero; npos means there is none.
  EXPECT_EQ(bytes.find_first_not_of('\0', kWavHeaderBytes), std::string::npos);
  EXPECT_EQ(r.levels, std::vector<float>(50, 0.0f));

  Recording stopped;
  // Set before the recorder starts, so no cycle runs. The recorder itself calls this saved with a
  // duration of 0 and leaves the header in place; removing so short a memo is up to MemoState.
  stopped.stop = true;
  const RecordedMemo empty = stopped.record(0);
  EXPECT_EQ(empty.outcome, (MemoOutcome{true, 0, false, ""}));
  EXPECT_EQ(read_test_file(*empty.path).size(), kWavHeaderBytes);
}

// The sizes follow from 96 bytes a millisecond, which is mono 16-bit at 48000 Hz. A microphone
// that fails at 500 ms has delivered 24 packets of 20 ms, so 480 ms are in the file; at 3000 ms it
// is 2980. The first is below one second and reports the error, the second counts as saved.
TEST(MemoRecorder, FailuresAndWhatTheyLeave) {
  struct Case {
    const char* name;
    std::function<void(Recording&)> arrange;
    std::string message;  // empty: saved
    bool has_path;
    std::size_t file_bytes;  // 0: no file
  };
  const Case cases[] = {
      {"microphone missing", [](Recording& r) { r.mic.format = Error{"No microphone found."}; }, "No microphone found.",
       true, 0},
      {"unsupported format", [](Recording& r) { r.mic.format = std::optional<CaptureFormat>(); },
       "The microphone uses a sample format Pivra can't read.", true, 0},
      {"start refused",
       [](Recording& r) { r.mic.start_error = "The microphone couldn't start (Access denied)."; },
       "The microphone couldn't start (Access denied).", true, 44},
      {"unplugged at 0.5 s", [](Recording& r) { r.mic.fail_at_ms = 500; }, "The microphone was unplugged.", true,
       44 + 480 * 96},
      // An error after a second of audio keeps the memo.
      {"unplugged at 3 s", [](Recording& r) { r.mic.fail_at_ms = 3000; }, "", true, 44 + 2980 * 96},
      {"memos path is a file", [](Recording& r) { write_test_file(r.folder / "memos", "x"); },
       "Couldn't make the memos folder: Not a directory (os error 20)", false, 0},
  };
  for (const Case& c : cases) {
    Recording r;
    c.arrange(r);
    // The stop comes much later than the arranged failures, so it does not hide them.
    const RecordedMemo memo = r.record(10000);
    EXPECT_EQ(memo.outcome.saved, c.message.empty()) << c.name;
    EXPECT_EQ(memo.outcome.message, c.message) << c.name;
    ASSERT_EQ(memo.path.has_value(), c.has_path) << c.name;
    if (!memo.path) continue;
    std::error_code error;
    // For a file that does not exist file_size sets the error, which the next line counts as 0
    // bytes.
    const std::uintmax_t size = std::filesystem::file_size(*memo.path, error);
    EXPECT_EQ(error ? 0 : size, c.file_bytes) << c.name;
    if (c.file_bytes > 0) {
      // The header must match the real length even when the recording failed.
      EXPECT_EQ(read_header(*memo.path).data + 44, c.file_bytes) << c.name;
    }
  }
}

// The local time goes through mktime and back through memo_file_name in the same zone, so the
// expected name does not depend on where the test runs.
TEST(MemoRecorder, FileNamesAreLocalTimeAndNeverReplaceAnotherMemo) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  // Months count from 0, so 11 is December.
  local.tm_mon = 11;
  local.tm_mday = 17;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 7;
  // A negative value lets mktime work out whether summer time applies.
  local.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
  EXPECT_EQ(memo_file_name(when), "Memo 2026-12-17 090507.wav");

  // With the name already taken, the new memo gets a number and the older file keeps its content.
  Recording r;
  write_test_file(r.folder / "memos" / "Memo.wav", "older");
  const RecordedMemo memo = r.record(400);
  EXPECT_EQ(*memo.path, r.folder / "memos" / "Memo (2).wav");
  EXPECT_EQ(read_test_file(r.folder / "memos" / "Memo.wav"), "older");
}

} // namespace
} // namespace pivra
