#pragma once
// Files dragged from other programs onto the island land on the shelf. The
// island's drop target decides which drags it takes and reports what
// happens as shelf drop events; on_shelf_drop_event turns those into the
// island's "shelf-drag" flag and additions to the shelf.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/file_drag.h"

namespace pivra {

inline constexpr std::string_view kShelfDragEvent = "shelf-drag";
// Marks a drag as the shelf's own: its files are never taken back as a drop.
inline constexpr std::string_view kShelfDragMarker = "Pivra.ShelfDrag";

struct ShelfDropEvent {
  enum class Kind { hover, leave, drop };
  Kind kind = Kind::hover;
  std::vector<std::filesystem::path> paths;  // drop: the dropped files, in order
};

// With the shelf feature on: hover sends "shelf-drag" true (not while the
// shelf's own drag runs), leave sends false, and a drop sends false and adds
// the files to the shelf (off the windowing thread) unless they are the
// shelf's own drag coming back. With the feature off nothing happens.
void on_shelf_drop_event(App& app, const ShelfDropEvent& event);

// Whether a drag offering these targets may bring files: it offers
// text/uri-list, is not marked as the shelf's own, and the shelf's own drag
// is not running.
bool drag_may_bring_files(App& app, const std::vector<std::string>& offered);

// The island's drop target. A drag that may bring files is accepted as a
// copy and announced; its leave is settled only once the platform's queue has
// run, because a drop is preceded by a leave that must not end it.
class ShelfDropTarget final : public FileDropTarget, public std::enable_shared_from_this<ShelfDropTarget> {
 public:
  // `own_host` is the host name that file URIs of this machine may carry.
  ShelfDropTarget(std::weak_ptr<App> app, std::string own_host);

  bool drag_motion(const std::vector<std::string>& offered) override;
  void drag_leave() override;
  bool drag_drop(const std::vector<std::string>& offered) override;
  bool drop_data(std::optional<std::string> uri_list) override;

 private:
  void report(ShelfDropEvent event);
  void settle_leave(std::uint64_t leave);

  std::weak_ptr<App> app_;
  std::string own_host_;
  bool inside_ = false;     // a motion came and no leave since
  bool has_files_ = false;  // the drag in progress was accepted
  bool awaiting_data_ = false;
  std::uint64_t leaves_ = 0;               // numbers the deferred leaves
  std::optional<std::uint64_t> pending_;   // the leave waiting to be settled
};

// Connects the island's drop target; the handlers stay for the life of the
// window, so a later call does nothing.
void register_shelf_drop_targets(const AppHandle& app);

} // namespace pivra
