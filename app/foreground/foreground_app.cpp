/*
 * Asks a probe for the active window, then its facts, then the program of its process, and gives
 * nothing as soon as one of these is missing. For a program that hosts others' windows, the path
 * and process id are swapped for a child's, while window and title stay the host's.
 */
#include "app/foreground/foreground_app.h"

#include "app/foreground/exe_stem.h"
#include "app/foreground/xcb_foreground_probe.h"
#include "core/text/unicode.h"

namespace pivra {
namespace {

// A program whose windows host other processes' content: the process that
// matters is the first child window's that is not its own.
constexpr std::string_view kFrameHostStem = "applicationframehost";

void prefer_hosted_process(ForegroundProbe& probe, std::uint64_t window, ForegroundApp& app) {
  for (std::uint64_t child : probe.child_windows(window)) {
    std::optional<WindowFacts> facts = probe.window_facts(child);
    if (!facts || !facts->pid || *facts->pid == 0 || *facts->pid == app.pid) continue;
    if (std::optional<std::string> exe = probe.process_image_path(*facts->pid)) {
      app.exe = std::move(*exe);
      app.pid = *facts->pid;
    }
    // Ends at the first foreign child even when its program cannot be read, so app then keeps the
    // host's values and later children are not tried.
    return;
  }
}

} // namespace

std::optional<ForegroundApp> foreground_app(ForegroundProbe& probe) {
  const std::optional<std::uint64_t> window = probe.active_window();
  if (!window) return std::nullopt;
  std::optional<WindowFacts> facts = probe.window_facts(*window);
  if (!facts || !facts->pid) return std::nullopt;
  std::optional<std::string> exe = probe.process_image_path(*facts->pid);
  if (!exe) return std::nullopt;
  ForegroundApp app;
  app.exe = std::move(*exe);
  app.pid = *facts->pid;
  app.window = *window;
  if (ascii_lower(exe_stem(app.exe)) == kFrameHostStem) prefer_hosted_process(probe, *window, app);
  // Cleaned before cutting, so the limit counts the replacement characters too.
  app.title = std::string(cut_to_code_points(sanitize_utf8(facts->title), kMaxWindowTitleChars));
  return app;
}

std::optional<ForegroundApp> foreground_app() {
  XcbForegroundProbe probe;
  return foreground_app(probe);
}

} // namespace pivra
