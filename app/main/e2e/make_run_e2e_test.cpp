// `make run` asks for the X display before anything else: without one it
// says so and stops, before installing packages or building (a first build
// takes many minutes); with a display that answers it goes on.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/desktop_services.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(MakeRun, AMissingDisplayIsSaidBeforeTheBuild) {
  TempFolder root;
  const fs::path build = root / "build";
  const struct {
    const char* name;
    test::EnvChanges env;
    const char* said;
  } cases[] = {
      {"no DISPLAY", {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}, "no display: DISPLAY is not set"},
      {"Wayland without XWayland",
       {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", "wayland-0"}},
       "Pivra is an X11 program and needs XWayland"},
      {"a display nobody serves", {{"DISPLAY", ":97"}, {"WAYLAND_DISPLAY", std::nullopt}}, "':97' does not answer"},
  };
  // A make of its own, not a part of the make that may have started this test.
  const test::EnvChanges own_make{{"MAKEFLAGS", std::nullopt}, {"MFLAGS", std::nullopt}, {"MAKELEVEL", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = test::run_tool({"make", "--no-print-directory", "-C", PIVRA_SOURCE_DIR, "run",
                                     "BUILD=" + build.string()},
                                    test::merge_env(own_make, c.env), 60s);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(build)) << "nothing is built";
  }

  test::XServer display;
  const auto check = test::run_tool({"make", "--no-print-directory", "-C", PIVRA_SOURCE_DIR, "check-display"},
                                    test::merge_env(test::merge_env(own_make, display.env()), {{"WAYLAND_DISPLAY", std::nullopt}}), 60s);
  EXPECT_EQ(check.exit_code, 0) << check.err;
}

} // namespace
} // namespace pivra
