#pragma once
// What the notification-area icon reports.

namespace pivra {

struct TrayIconEvent {
  enum class Kind { click, double_click, enter, move, leave };
  enum class Button { left, right, middle };
  Kind kind = Kind::click;
  Button button = Button::left;
  bool button_up = true;
  // Where the pointer was, physical screen pixels.
  double x = 0;
  double y = 0;
};

} // namespace pivra
