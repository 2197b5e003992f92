#pragma once
// Replacing a state file so that a reader (or a crash) sees either the old
// text or the new one, never a mix: the bytes go to a new hidden sibling
// ".<name>.<8 hex digits>.pivra-tmp", are flushed to disk, and the sibling is
// renamed over the file. The sibling is made with O_EXCL and O_NOFOLLOW under
// a name nobody used before, so whatever stands in the folder (a link to a
// file elsewhere, a leftover of a crashed writer, a FIFO) is never opened,
// and two writers never share one. The rename replaces a link at the file's
// own name, never its target.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/base/result.h"

namespace pivra {

// Writes `bytes` to a new temporary sibling, flushes it, then renames it over
// `path` and flushes the folder. With `secret` the file gets mode 0600
// whatever the umask. Parent folders are not created. On failure the old file
// is untouched and the temporary file is removed.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes, bool secret);

// Why write_file_atomic failed: the step ("create", "write", "replace"), the
// name it failed on and the system's error number.
struct AtomicWriteFailure {
  std::string_view step;
  std::filesystem::path path;
  int code = 0;
};
// write_file_atomic, giving the failure itself; nothing when it saved.
std::optional<AtomicWriteFailure> try_write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                                        bool secret);

// Whether `name` is one of the temporary siblings above, or the "<x>.json.tmp"
// that earlier versions used for one of the program's own files (its stores
// and the usage folder's day files); other programs' names are never taken.
bool is_stale_temporary_name(std::string_view name);

// Removes from `folder` the temporary siblings that a writer killed in the
// middle of a save left behind (files and links only; nothing is followed).
// For the start of the program, before anything in the folder is saved.
void remove_stale_temporaries(const std::filesystem::path& folder);

// "<path>.bak": where a stored file that could not be read whole is kept.
std::filesystem::path backup_path(const std::filesystem::path& path);

// Keeps the file at `path` as "<path>.bak" before a save replaces it. With
// `bytes` (what was read of it) they are written through write_file_atomic;
// without, the regular file or link at `path` gets the backup name as a
// second name (or is moved there where the file system has no hard links).
// Nothing is ever opened through a link. A folder, FIFO or device at `path`,
// or nothing at all, is not kept: it holds nothing to lose. Whether a copy
// was kept, or the error.
Result<bool> keep_aside(const std::filesystem::path& path, std::optional<std::string_view> bytes, bool secret);

} // namespace pivra
