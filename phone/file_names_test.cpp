/*
 * Checks the file name helpers with tables of an input and the exact text it must give. The first
 * two tests cover sanitizing, once for which characters and names change and once for how long
 * names are cut; the last covers numbering and sizes. Rows are compared with EXPECT_EQ, so a
 * failing row is printed and the rows after it still run.
 */
#include "phone/file_names.h"

#include "phone/test_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace pivra {
namespace {

using test::repeat;

TEST(FileNames, SanitizedNamesAreSafeToStore) {
    // Several rows pin an order of steps. Two tabs give "__" because controls are replaced before
    // leading white space is trimmed, and "AUX." gives "_AUX" because the dot goes before the
    // device name is looked up. The literals after \xA0 are split because a following "a" would be
    // read as another hex digit.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Temp\\IMG 1.jpg", "IMG 1.jpg"},
        {"dir/IMG 1.jpg", "IMG 1.jpg"},
        {"photos/", "file"},
        {"...", "file"},
        {"   ", "file"},
        {"../../.bashrc", ".bashrc"},
        {"..", "file"},
        {"a?b*.txt", "a_b_.txt"},
        {"x\"y<z>w|v:u", "x_y_z_w_v_u"},
        {"notes.txt. . .", "notes.txt"},
        {"\t\t", "__"},
        {"\xC2\xA0" "a.txt\xC2\xA0", "a.txt\xC2\xA0"},
        {"\u3000\xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x98\x80.png", "\xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x98\x80.png"},
        {"bell\x07" "\xC2\x85.txt", "bell__.txt"},
        {"rtl\u202Etxt.exe", "rtl_txt.exe"},
        {"\u202A\u202B\u202C\u202D\u202Ea", "_____a"},
        {"\u2066\u2067\u2068\u2069.pdf", "____.pdf"},
        {"a\u200F\u2065\u206A.txt", "a\u200F\u2065\u206A.txt"},
        {"con", "_con"},
        {"Com7.log", "_Com7.log"},
        {"LPT1.tar.gz", "_LPT1.tar.gz"},
        {"aux .txt", "_aux .txt"},
        {"AUX.", "_AUX"},
        {"COM10", "COM10"},
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"LPT0", "LPT0"},
        {"con_", "con_"},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(sanitize_file_name(name), safe) << name;
}

TEST(FileNames, LongNamesKeepAShortExtension) {
    struct Case {
        const char* what;
        std::string name;
        std::string safe;
    };
    // The limit counts characters and includes the extension: 196 letters and ".txt" make 200, and
    // 200 two-byte letters stay whole at 400 bytes. In the third row the stem is cut to 195
    // letters and a space, then trimmed again before ".txt" returns, leaving 199.
    const Case cases[] = {
        {"200 characters stay whole", std::string(200, 'a'), std::string(200, 'a')},
        {"250 characters and .txt", std::string(246, 'a') + ".txt", std::string(196, 'a') + ".txt"},
        {"a cut that ends in spaces and dots", std::string(195, 'a') + " . ." + std::string(50, 'b') + ".txt",
         std::string(195, 'a') + ".txt"},
        {"an extension of 16 bytes survives", std::string(250, 'a') + "." + std::string(15, 'e'),
         std::string(184, 'a') + "." + std::string(15, 'e')},
        {"one of 17 bytes does not", std::string(250, 'a') + "." + std::string(16, 'e'), std::string(200, 'a')},
        {"200 two-byte letters are 200 characters", repeat("\xC3\xA9", 200), repeat("\xC3\xA9", 200)},
        {"200 CJK characters and an extension", repeat("\xE5\x86\x99", 200) + ".jpg",
         repeat("\xE5\x86\x99", 196) + ".jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitize_file_name(c.name), c.safe) << c.what;
}

TEST(FileNames, NumberedNamesAndSizes) {
    EXPECT_EQ(numbered_file_name("report.pdf", 2), "report (2).pdf");
    EXPECT_EQ(numbered_file_name("a.tar.gz", 3), "a.tar (3).gz");
    EXPECT_EQ(numbered_file_name(".env", 2), ".env (2)");
    EXPECT_EQ(numbered_file_name("README", 10), "README (10)");
    EXPECT_EQ(numbered_file_name("x", 4294967295u), "x (4294967295)");

    // The unit is chosen before rounding, so 1048575 is still "1024 KB". 1536 is 1.5 KB and 2560
    // is 2.5 KB, and both round to the even 2.
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0 bytes"},          {1, "1 bytes"},          {1023, "1023 bytes"},       {1024, "1 KB"},
        {1536, "2 KB"},          {2560, "2 KB"},          {1048575, "1024 KB"},       {1048576, "1.0 MB"},
        {1073741824, "1.00 GB"}, {1099511627776, "1024.00 GB"}, {UINT64_MAX, "17179869184.00 GB"},
    };
    for (const auto& [size, text] : sizes) EXPECT_EQ(format_file_size(size), text) << size;
}

} // namespace
} // namespace pivra
