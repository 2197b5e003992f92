// pivra_update_download_probe: the installer download path as a program, for
// the benchmark script: one download of --url (expected --size bytes, the
// test server's --ca trusted) into a fresh data folder, then one line:
// "<seconds> <bytes> <peak RSS before in KiB> <peak RSS after in KiB>".
// Exit status 1 when the download failed (the failure on standard error).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/http/http_agent.h"
#include "app/updates/update_download.h"
#include "core/testing/temp_folder.h"

namespace {

// The process's peak resident set so far (VmHWM), in KiB.
long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

} // namespace

int main(int argc, char** argv) {
  std::string url, ca;
  std::uint64_t size = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--url") == 0) url = argv[i + 1];
    if (std::strcmp(argv[i], "--ca") == 0) ca = argv[i + 1];
    if (std::strcmp(argv[i], "--size") == 0) size = std::strtoull(argv[i + 1], nullptr, 10);
  }
  pivra::init_http_agent();
  pivra::TempFolder data;
  bool launched = false;
  pivra::HttpAgentOptions options;
  options.trusted_ca_file = ca;
  auto state = pivra::make_update_state(
      data.path(), "https://unused.invalid", std::make_shared<pivra::ActivityStore>(),
      [&](const std::filesystem::path&) { launched = true; }, pivra::http_agent_maker(options));

  const long before = peak_rss_kib();
  const auto started = std::chrono::steady_clock::now();
  pivra::run_update_download("9.9.9", {"Pivra-Setup-9.9.9.exe", url, size}, *state);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  const long after = peak_rss_kib();

  if (!launched) {
    std::optional<pivra::Activity> card = state->store->get("pivra.update");
    std::fprintf(stderr, "download failed: %s\n", card && card->subtitle ? card->subtitle->c_str() : "?");
    return 1;
  }
  std::printf("%.3f %llu %ld %ld\n", took.count(), static_cast<unsigned long long>(size), before, after);
  return 0;
}
