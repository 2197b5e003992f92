#pragma once
// A window's visible shape as whole-pixel rectangles, the way the X Shape
// extension takes a bounding region.

#include <vector>

#include "app/shell/screen.h"
#include "app/shell/window_shell.h"

namespace pivra {

// Bands of rows from top to bottom; a pixel is in the shape when its centre
// lies inside the rounded rectangle (the rectangle itself is widened to
// whole pixels). Rows of equal extent share one band. Empty for a shape
// without area.
std::vector<ScreenRect> shape_rows(const VisibleShape& shape);

} // namespace pivra
