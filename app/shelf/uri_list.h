#pragma once
// Lists of files as other programs exchange them: text/uri-list (RFC 2483)
// for drags and the clipboard, and the file managers' copied-files form.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivra {

// "file://" and the absolute path, every byte but the unreserved ones and
// "/" percent-encoded ("/tmp/a b" -> "file:///tmp/a%20b").
std::string file_uri(const std::filesystem::path& absolute);

// One file URI per line, each line ended by CRLF.
std::string build_uri_list(const std::vector<std::filesystem::path>& absolute_paths);

// The x-special/gnome-copied-files form: "copy", then one URI per line.
std::string copied_files_text(const std::vector<std::filesystem::path>& absolute_paths);

// The local path a file URI names: "file:" with an empty authority,
// "localhost" or `own_host`, and an absolute path whose escapes decode to
// neither NUL nor "/"; nothing for anything else (another scheme or host, a
// fragment, a bad escape).
std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri, std::string_view own_host);

// The local paths of a text/uri-list, in order: comment lines and lines
// that name no local file are skipped; lines may end in CRLF or LF, the last
// one with no end at all.
std::vector<std::filesystem::path> paths_from_uri_list(std::string_view text, std::string_view own_host);

// This machine's host name as file URIs may carry it; empty when unknown.
std::string own_host_name();

} // namespace pivra
