#pragma once
// Names and sizes of the files that go between the phone and the desktop.

#include <cstdint>
#include <string>
#include <string_view>

namespace pivra {

// One safe file name from a name the phone sent (or a local file's name about
// to be offered to it): its last path component, with control characters,
// bidirectional controls (U+202A-202E, U+2066-2069) and " * : < > ? |
// replaced by "_", no leading white space, no trailing spaces or
// dots, "file" when nothing is left, "_" before a device name (CON, COM1, ...)
// and at most 200 characters, keeping an extension of up to 16 bytes.
std::string sanitize_file_name(std::string_view name);

// "report (2).pdf" from "report.pdf" and 2; ".env (2)"; "README (10)".
std::string numbered_file_name(std::string_view name, std::uint32_t n);

// "1023 bytes", "2 KB", "1.0 MB", "1.00 GB" (units of 1,024; ties to even).
std::string format_file_size(std::uint64_t size);

} // namespace pivra
