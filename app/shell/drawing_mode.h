#pragma once
// Whether drawing mode is on: the drawing overlay covers the screen. The
// drawing feature sets it; while it is on, the island watcher keeps the
// island shown over full-screen windows.

#include <atomic>

namespace pivra {

std::atomic<bool>& drawing_mode();

} // namespace pivra
