#pragma once
// A value kept in memory and in one stored file (a list of notes, the shelf,
// the clipboard history), changed only through change(): the changed value
// is saved first and becomes the value only once the save succeeded, so a
// save that fails is refused with the system's reason ("could not save
// notes: No space left on device") and memory, the file and the pages keep
// the value as it was. Changes are saved one at a time in the order they
// were made; readers never wait for the disk.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/base/result.h"
#include "core/base/stored_file.h"

namespace pivra {

template <class T>
class SavedRecord {
 public:
  using Text = std::function<std::string(const T&)>;
  using Hook = std::function<void(const T&)>;

  // `what` names the record in the refusal ("notes", "the shelf"); with an
  // empty `path` the value is kept in memory only.
  SavedRecord(std::filesystem::path path, T value, Text text, std::string what)
      : path_(std::move(path)), text_(std::move(text)), what_(std::move(what)), value_(std::move(value)) {}

  const std::filesystem::path& path() const { return path_; }

  T get() const {
    std::lock_guard lock(value_lock_);
    return value_;
  }

  // Receives the value after every saved change.
  void set_hook(Hook hook) {
    std::lock_guard lock(hook_lock_);
    hook_ = std::move(hook);
  }

  // `edit` changes a copy of the value and says whether it changed anything
  // (nothing is saved when not), or refuses with its own error.
  Status change(const std::function<Result<bool>(T&)>& edit) {
    std::lock_guard save(save_lock_);
    T next = get();
    Result<bool> changed = edit(next);
    if (!changed) return changed.take_error();
    if (!*changed) return {};
    if (!path_.empty()) {
      Status saved = save_stored_file(path_, text_(next));
      if (!saved) {
        Error refused{fmt::format("could not save {}: {}", what_, saved.error().message)};
        std::fputs(fmt::format("[pivra] {}\n", refused.message).c_str(), stderr);
        std::fflush(stderr);
        return refused;
      }
    }
    {
      std::lock_guard lock(value_lock_);
      value_ = next;
    }
    std::lock_guard hook(hook_lock_);
    if (hook_) hook_(next);
    return {};
  }

  // Removes the file (after the saves under way) and puts `empty` in the
  // value's place: what the user asked to forget is gone from memory even
  // where the file could not be removed.
  void erase(T empty) {
    std::lock_guard save(save_lock_);
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove(path_, ignored);
    {
      std::lock_guard lock(value_lock_);
      value_ = empty;
    }
    std::lock_guard hook(hook_lock_);
    if (hook_) hook_(empty);
  }

 private:
  const std::filesystem::path path_;
  const Text text_;
  const std::string what_;
  mutable std::mutex value_lock_;
  T value_;
  std::mutex save_lock_;
  std::mutex hook_lock_;
  Hook hook_;
};

} // namespace pivra
