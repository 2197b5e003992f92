#pragma once
// What the update tests share: an update state whose clients trust the test
// server's authority, and a record of the installers handed to the launch
// hook.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "app/http/http_agent.h"
#include "app/updates/update_state.h"
#include "core/testing/https_test_server.h"
#include "core/testing/temp_folder.h"

namespace pivra::test {

class LaunchRecord {
 public:
  InstallerLaunch hook() {
    return [this](const std::filesystem::path& installer) {
      std::lock_guard lock(mutex_);
      launched_.push_back(installer);
      changed_.notify_all();
    };
  }
  std::vector<std::filesystem::path> launched() const {
    std::lock_guard lock(mutex_);
    return launched_;
  }
  bool wait_for(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(60)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return launched_.size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::filesystem::path> launched_;
};

struct UpdateFixture {
  TempFolder data;
  std::shared_ptr<ActivityStore> store = std::make_shared<ActivityStore>();
  LaunchRecord launches;
  std::shared_ptr<UpdateState> state;

  // Clients trust `authority` (a test server's CA file) and have `options`' limits.
  UpdateFixture(std::string service_url, const std::filesystem::path& authority, HttpAgentOptions options = {}) {
    options.trusted_ca_file = authority;
    state = make_update_state(data.path(), std::move(service_url), store, launches.hook(), http_agent_maker(options));
  }

  std::filesystem::path updates() const { return data / "updates"; }
};

// The names in a folder, sorted.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace pivra::test
