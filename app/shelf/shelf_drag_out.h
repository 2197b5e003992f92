#pragma once
// Shelf files dragged out of the island into other programs. The page asks
// with the rows' ids; the files that still exist are dragged from the island
// window as a copy, and the reply tells how the drag ended.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/shelf/shelf_store.h"
#include "app/shell/app.h"
#include "app/shell/command_table.h"

namespace pivra {

inline constexpr std::string_view kDragCopied = "copied";
inline constexpr std::string_view kDragCancelled = "cancelled";
inline constexpr std::string_view kDragNotStarted = "not-started";

// The paths of the entries these ids name whose files can still be reached,
// in the order of the ids; ids without an entry are passed over. Reads each
// file's metadata.
std::vector<std::filesystem::path> reachable_shelf_files(const ShelfStore& shelf, const std::vector<std::string>& ids);

// On the windowing thread: starts the drag of `paths` (absolute) out of the
// island and replies "copied" or "cancelled" when it ends; "not-started"
// when no mouse button is held or the shelf's own drag already runs; the
// platform's error when the drag cannot start.
void drag_shelf_files(App& app, std::vector<std::filesystem::path> paths, ReplySink reply);

// The command shelf_drag_out {ids}: the files are looked up off the
// windowing thread, which then runs the drag.
void shelf_drag_out(CommandCall& call, ReplySink reply);

} // namespace pivra
