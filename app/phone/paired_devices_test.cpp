/*
 * Checks the paired phones' file against real files in temporary folders, and the decoding of a
 * stored key. The loading tests write text by hand or damage a saved file, then look at what
 * survives and what is reported. The saving test compares the exact text, the file mode and the
 * reloaded list, then puts a folder in the way to force a failure.
 */
#include "app/phone/paired_devices.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/testing/temp_folder.h"
#include "core/testing/refused_writes.h"

namespace pivra {
namespace {

// 43 characters of 6 bits make 258 bits: the 256 of a 32-byte key and two unused ones.
constexpr const char* kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";

TEST(PairedDevices, ReadsTheFileOrNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // nothing: no file
    std::size_t devices;
  };
  // Left without its closing brace, so that a case can add further members before it closes the
  // object.
  const std::string device = std::string(R"({"id":"a","name":"A","key":")") + kKey + R"(","paired_at":1)";
  std::string seven = R"({"devices":[)";
  // Seven is more than kMaxPairedPhones, and all seven share the id "a": loading neither cuts the
  // list to the limit nor drops duplicates.
  for (int i = 0; i < 7; ++i) seven += (i ? "," : "") + device + "}";
  seven += "]}";
  const Case cases[] = {
      {"no file", std::nullopt, 0},
      {"not JSON", "{devices", 0},
      {"no devices key", R"({"other":1})", 0},
      {"unknown keys at both levels", R"({"x":[1],"devices":[)" + device + R"(,"colour":"red"}]})", 1},
      {"last_seen missing or null", R"({"devices":[)" + device + "}," + device + R"(,"last_seen":null}]})", 2},
      {"a device without paired_at", std::string(R"({"devices":[{"id":"a","name":"A","key":")") + kKey + "\"}]}", 0},
      {"a key given twice", R"({"devices":[)" + device + R"(,"name":"B"}]})", 0},
      {"a wrong type", R"({"devices":[)" + device + R"(,"last_seen":"yesterday"}]})", 0},
      {"trailing text", R"({"devices":[]} x)", 0},
      {"seven devices", seven, 7},
  };
  for (const Case& c : cases) {
    // A folder of its own for each case, so that no file or backup is left over from the case
    // before.
    TempFolder folder;
    if (c.text) write_test_file(folder / "phone.json", *c.text);
    EXPECT_EQ(load_paired_devices(folder / "phone.json").size(), c.devices) << c.name;
  }
  TempFolder folder;
  std::filesystem::create_directory(folder / "phone.json");
  EXPECT_TRUE(load_paired_devices(folder / "phone.json").empty()) << "a folder in its place";
}

// Three phones, one of them with a date that does not read: the two others
// stay paired, and the whole file waits beside as a private copy.
TEST(PairedDevices, ADamagedDeviceCostsOnlyItselfAndTheFileIsKept) {
  TempFolder folder;
  const auto file = folder / "phone.json";
  const std::vector<Device> three = {{"a", "A", kKey, 1, std::nullopt}, {"b", "B", kKey, 2, 3}, {"c", "C", kKey, 4, 5}};
  ASSERT_TRUE(save_paired_phones(file, three));
  std::string text = read_test_file(file);
  // The value 2 belongs to the second phone alone, so this text occurs once and the other two stay
  // intact.
  const std::string date = "\"paired_at\": 2,";
  text.replace(text.find(date), date.size(), "\"paired_at\": \"yesterday\",");
  write_test_file(file, text);
  testing::internal::CaptureStderr();
  const std::vector<Device> loaded = load_paired_devices(file);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(loaded, (std::vector<Device>{three[0], three[2]}));
  EXPECT_EQ(said, "[pivra] " + file.string() +
                      ": left out 1 damaged entry (devices[1].paired_at: invalid type: string \"yesterday\", "
                      "expected u64 at line 14 column 30); a copy is kept as " + file.string() + ".bak\n");
  EXPECT_EQ(read_test_file(folder / "phone.json.bak"), text);
  struct stat info {};
  ASSERT_EQ(::stat((folder / "phone.json.bak").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "it holds device keys";
  EXPECT_EQ(read_test_file(file), text) << "the file itself waits for the next save";
}

TEST(PairedDevices, SavesPrettyPrivateTextThroughItsSibling) {
  TempFolder folder;
  // The folder "nested" does not exist yet, so the save has to create it.
  const auto file = folder / "nested" / "phone.json";
  const std::vector<Device> devices = {{"pixel-8", "Pixel \"8\"", kKey, 1700000000000, std::nullopt},
                                       {"tab", "Tab", kKey, 5, 6}};
  ASSERT_TRUE(save_paired_phones(file, devices));
  EXPECT_EQ(read_test_file(file), std::string(R"({
  "devices": [
    {
      "id": "pixel-8",
      "name": "Pixel \"8\"",
      "key": ")") + kKey + R"(",
      "paired_at": 1700000000000,
      "last_seen": null
    },
    {
      "id": "tab",
      "name": "Tab",
      "key": ")" + kKey + R"(",
      "paired_at": 5,
      "last_seen": 6
    }
  ]
})");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(temporary_files_in(folder / "nested").empty());
  // The round trip also covers the escaped quotes in the name and the null last_seen.
  EXPECT_EQ(load_paired_devices(file), devices);

  ASSERT_TRUE(save_paired_phones(file, {}));
  EXPECT_EQ(read_test_file(file), "{\n  \"devices\": []\n}");

  // A folder in the way: reported, and the caller's list is untouched.
  std::filesystem::remove(file);
  std::filesystem::create_directories(file / "x");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(save_paired_phones(file, devices));
  std::string said = testing::internal::GetCapturedStderr();
  // Just the start is compared, because the rest is the system's own wording.
  EXPECT_EQ(said.rfind("[pivra] could not save paired phones: ", 0), 0u) << said;
}

TEST(PairedDevices, OnlyAStrict32ByteKeyIsAKey) {
  struct Case {
    std::string key;
    bool usable;
  };
  // The last character carries two unused bits, which must be zero: "8" stands for 60 (111100) and
  // passes, "9" for 61 (111101) and is refused, though both would give the same 32 bytes.
  const Case cases[] = {
      {kKey, true},
      {std::string(kKey) + "=", false},                     // padding
      {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg", false},  // 31 bytes
      {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh9", false}, // unused bits set
      {"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh+", false}, // standard alphabet
      {"", false},
  };
  for (const Case& c : cases) {
    // A phone with a good key stands first, so a refused key must not be replaced by its
    // neighbour's.
    std::vector<Device> devices = {{"other", "O", kKey, 1, std::nullopt}, {"a", "A", c.key, 1, std::nullopt}};
    EXPECT_EQ(device_key_for(devices, "a").has_value(), c.usable) << c.key;
  }
  EXPECT_FALSE(device_key_for({}, "a"));
}

} // namespace
} // namespace pivra
