#pragma once
// The shelf's part of the application state: the shelf, loaded at start-up,
// and its own drag of files out of the island (the island watcher reads
// whether one runs).

#include <memory>

#include "app/shelf/shelf_drag_state.h"
#include "app/shelf/shelf_store.h"

namespace pivra {

struct ShelfRecords {
  std::shared_ptr<ShelfStore> shelf = std::make_shared<ShelfStore>();
  std::shared_ptr<ShelfDragState> shelf_drag = std::make_shared<ShelfDragState>();
};

} // namespace pivra
