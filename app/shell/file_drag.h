#pragma once
// Drag and drop of files between a window's page and other programs, as the
// windowing platform carries it out (XDND through GTK on Linux). Everything
// here runs on the windowing thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pivra {

// What a window does with the drags moved over it. The platform keeps the
// page's own handling of drags out of the way.
class FileDropTarget {
 public:
  virtual ~FileDropTarget() = default;
  // The drag moved over the window; after a leave (or at first) it came in.
  // `offered` names the drag's targets. True accepts it, as a copy.
  virtual bool drag_motion(const std::vector<std::string>& offered) = 0;
  // The drag left the window, or is about to be dropped on it: the platform
  // sends a leave just before a drop.
  virtual void drag_leave() = 0;
  // The drag was let go over the window. True asks for its text/uri-list,
  // which comes to drop_data; false refuses the drop.
  virtual bool drag_drop(const std::vector<std::string>& offered) = 0;
  // The dropped text/uri-list, or nothing when the source gave none. True
  // when the drop was taken.
  virtual bool drop_data(std::optional<std::string> uri_list) = 0;
};

// One form of the dragged data: its target name and bytes; `same_app`
// targets are offered to this program's own windows only.
struct DragTarget {
  std::string name;
  std::string bytes;
  bool same_app = false;

  bool operator==(const DragTarget&) const = default;
};

enum class DragStart { started, no_button };
// How a drag out of a window ended: a copy made by the program it was dropped
// on, or anything else (Esc, a drop nobody took, another action).
enum class FileDragEnd { copied, cancelled };
using FileDragEnded = std::function<void(FileDragEnd)>;

} // namespace pivra
