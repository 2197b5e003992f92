#pragma once
// Test support for the commands' whole-program tests: an API client for the
// test host, and a `pivra watch` that is certainly following its stream.
// Header-only, for test programs.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "cli/api/api_client.h"
#include "cli/api/test_process.h"

namespace pivra::cli {

inline ApiClient client_of(const test::TestHost& host) {
  return *api_connect([&host](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "PIVRA_DATA_DIR") return host.data_dir();
    return std::nullopt;
  });
}

// Pushes a probe until the running watch shows it: from then on the watch's
// stream is certainly open. Gives the probe's line.
inline std::string wait_until_watching(test::ChildProcess& watch, const ApiClient& client) {
  ActivityInput probe;
  probe.id = "probe";
  probe.source = "cli";
  probe.title = "Probe";
  for (int attempt = 0; attempt < 100; ++attempt) {
    EXPECT_TRUE(api_create_activity(client, probe).ok());
    if (auto line = watch.read_stdout_line(std::chrono::milliseconds(200))) return *line;
  }
  return "(watch never showed the probe)";
}

} // namespace pivra::cli
