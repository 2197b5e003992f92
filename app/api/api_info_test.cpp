/*
 * Checks the endpoint file's exact bytes, its mode and its survival of a failed write, then the
 * token rules. Tests that touch the disk work in a TempDir of their own and write through
 * write_api_info or, for hand-made contents, write_file. The reuse table goes through
 * choose_api_token, so it judges the token finally chosen for a path and not the parser alone.
 */
#include "app/api/api_info.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "app/api/start_api.h"
#include "core/testing/refused_writes.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string.
    std::string pattern = (fs::temp_directory_path() / "pivra-api-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code overload keeps a filesystem error during clean-up from throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the caller goes on.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Parentheses give 64 times 'a'; braces would give a string of two characters, the one with code
// 64 and 'a'.
const std::string kLowerToken(64, 'a');
const std::string kUpperToken = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

TEST(ApiInfoFile, GoldenBytes) {
  const ApiInfo info{47800, "0f" + std::string(62, 'e'), 4242, "0.5.2"};
  EXPECT_EQ(api_info_bytes(info),
            "{\n"
            "  \"port\": 47800,\n"
            "  \"token\": \"0f" + std::string(62, 'e') + "\",\n"
            "  \"pid\": 4242,\n"
            "  \"version\": \"0.5.2\"\n"
            "}");
}

TEST(ApiInfoFile, WrittenWithSecretModeIntoNewFolders) {
  TempDir dir;
  // Neither "not" nor "yet" exists, so the write has to create two folder levels.
  const fs::path path = dir.path() / "not" / "yet" / "api.json";
  const ApiInfo info{1234, kLowerToken, 7, "0.5.2"};
  ASSERT_TRUE(write_api_info(path, info).ok());
  EXPECT_EQ(read_file(path), api_info_bytes(info));
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_TRUE(temporary_files_in(dir.path() / "not" / "yet").empty());
}

TEST(ApiInfoFile, FailedWriteLeavesTheOldFile) {
  TempDir dir;
  const fs::path path = dir.path() / "api.json";
  const ApiInfo old_info{1111, kLowerToken, 1, "0.5.2"};
  ASSERT_TRUE(write_api_info(path, old_info).ok());
  // The write cannot happen, whatever the permissions of the user running
  // the tests.
  RefusedFileWrites refused;
  // Port, token and pid all differ from the old values, so even a partly replaced file would fail
  // the comparison below.
  const auto written = write_api_info(path, ApiInfo{2222, kUpperToken, 2, "0.5.2"});
  ASSERT_FALSE(written.ok());
  EXPECT_FALSE(written.error().message.empty());
  EXPECT_EQ(read_file(path), api_info_bytes(old_info));
}

TEST(ApiToken, NewTokensAreLowerHexAndDiffer) {
  const auto first = new_api_token();
  const auto second = new_api_token();
  // Stops here if either is empty, because the lines below dereference both.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 64u);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*first, *second);
}

// Which tokens of an existing api.json survive a restart.
TEST(ApiToken, ReuseTable) {
  struct Case {
    const char* name;
    std::string file;  // empty: no file at all
    // Nothing means that a new token is expected.
    std::optional<std::string> kept;
  };
  const std::string t = kLowerToken;
  // The limits are tested from just outside: 63 and 65 characters lie on either side of the
  // required 64, and port 65536 is one above what 16 bits hold.
  const std::vector<Case> cases = {
      {"no file", "", std::nullopt},
      {"written by us", api_info_bytes({47800, t, 9, "0.5.2"}), t},
      {"upper case kept as is", api_info_bytes({47800, kUpperToken, 9, "0.5.2"}), kUpperToken},
      {"extra keys ignored",
       R"({"port":1,"token":")" + t + R"(","pid":2,"version":"x","extra":[1,{}]})", t},
      {"array form", R"([47800,")" + t + R"(",3,"0.5.2"])", t},
      {"trailing blanks", R"({"port":1,"token":")" + t + R"(","pid":2,"version":"x"} )" "\n", t},
      {"63 characters", R"({"port":1,"token":")" + t.substr(1) + R"(","pid":2,"version":"x"})",
       std::nullopt},
      {"65 characters", R"({"port":1,"token":")" + t + R"(a","pid":2,"version":"x"})", std::nullopt},
      {"not hex", R"({"port":1,"token":")" + t.substr(1) + R"(g","pid":2,"version":"x"})",
       std::nullopt},
      {"no version", R"({"port":1,"token":")" + t + R"(","pid":2})", std::nullopt},
      {"negative pid", R"({"port":1,"token":")" + t + R"(","pid":-2,"version":"x"})", std::nullopt},
      {"port too large", R"({"port":65536,"token":")" + t + R"(","pid":2,"version":"x"})",
       std::nullopt},
      {"text after the value", R"({"port":1,"token":")" + t + R"(","pid":2,"version":"x"}x)",
       std::nullopt},
      {"repeated key",
       R"({"port":1,"token":")" + t + R"(","token":")" + t + R"(","pid":2,"version":"x"})",
       std::nullopt},
      {"short array", R"([47800,")" + t + R"(",3])", std::nullopt},
      {"not JSON", "port=47800", std::nullopt},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path path = dir.path() / "api.json";
    if (!c.file.empty()) write_file(path, c.file);
    const auto chosen = choose_api_token(path);
    ASSERT_TRUE(chosen) << c.name;
    if (c.kept) {
      EXPECT_EQ(*chosen, *c.kept) << c.name;
    } else {
      EXPECT_EQ(chosen->size(), 64u) << c.name;
      EXPECT_EQ(chosen->find_first_not_of("0123456789abcdef"), std::string::npos) << c.name;
      // t is itself 64 lower-case hex digits and would pass the two checks above, so this
      // comparison is what shows that the file's token was not kept.
      EXPECT_NE(*chosen, t) << c.name;
    }
  }
}

}  // namespace
}  // namespace pivra
