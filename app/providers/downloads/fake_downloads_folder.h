#pragma once
// An in-memory Downloads folder for tests: entries in listing order, a
// clock the test sets, and a switch that makes the listing fail.

#include <unordered_map>
#include <utility>

#include "app/providers/downloads/downloads_folder.h"

namespace pivra::test {

class FakeDownloadsFolder : public DownloadsFolder {
 public:
  explicit FakeDownloadsFolder(std::filesystem::path path = "/home/user/Downloads") : path_(std::move(path)) {}

  const std::filesystem::path& path() const override { return path_; }
  std::optional<std::vector<std::string>> names() override {
    ++listings;
    if (gone) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.first);
    return names;
  }
  std::optional<EntryFacts> facts(const std::string& name) override {
    auto found = find(name);
    if (gone || found == entries.end()) return std::nullopt;
    return found->second;
  }
  FileTimeNs now() override { return clock; }

  // Adds the entry at the end of the listing, or changes it where it is.
  void put(const std::string& name, EntryFacts facts) {
    auto found = find(name);
    if (found == entries.end()) {
      index_[name] = entries.size();
      entries.emplace_back(name, facts);
    } else {
      found->second = facts;
    }
  }
  void file(const std::string& name, std::uint64_t size, FileTimeNs modified = 0) {
    put(name, {EntryType::regular, size, modified});
  }
  void remove(const std::string& name) {
    auto found = find(name);
    if (found == entries.end()) return;
    entries.erase(found);
    reindex();
  }
  // A rename keeps the entry's place.
  void rename(const std::string& from, const std::string& to) {
    auto found = find(from);
    if (found == entries.end()) return;
    found->first = to;
    reindex();
  }

  // Changed through the calls above only.
  std::vector<std::pair<std::string, EntryFacts>> entries;
  FileTimeNs clock = 1'800'000'000'000'000'000;
  bool gone = false;
  int listings = 0;

 private:
  std::vector<std::pair<std::string, EntryFacts>>::iterator find(const std::string& name) {
    auto found = index_.find(name);
    return found == index_.end() ? entries.end() : entries.begin() + static_cast<std::ptrdiff_t>(found->second);
  }
  void reindex() {
    index_.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) index_[entries[i].first] = i;
  }

  std::filesystem::path path_;
  std::unordered_map<std::string, std::size_t> index_;
};

} // namespace pivra::test
