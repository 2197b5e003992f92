#pragma once
// Drag and drop of files on a GTK widget (the island's web view) over XDND:
// drags from other programs handed to a FileDropTarget in place of the
// page's own handling, and drags of files out of the widget. Main thread only.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "app/shell/file_drag.h"
#include "core/base/result.h"

namespace pivra {

// Where a widget's drops go; the target may be replaced at any time.
struct GtkDropSite {
  std::shared_ptr<FileDropTarget> target;
};

// Connects the drop handlers of `widget` to `site` (once per widget; the
// site must outlive the widget).
void connect_drop_site(GtkWidget* widget, GtkDropSite* site);

// Starts a copy drag of `targets` from `widget` when the pointer holds
// button 1 or 3. `ended` runs from the drag's end (or failure) handler.
Result<DragStart> begin_gtk_file_drag(GtkWidget* widget, std::vector<DragTarget> targets, FileDragEnded ended);

} // namespace pivra
