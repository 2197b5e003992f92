#pragma once
// The global shortcut on X11: a passive key grab on the root window, over
// the shortcut thread's own XCB connection. The grab is checked, so another
// client's grab of the same combination (BadAccess) fails that request
// alone. Each combination is also grabbed with Caps Lock and Num Lock on,
// which X counts as modifiers. The server is asked for detectable
// auto-repeat, so a held key sends presses but no releases until it is let
// go; a press counts once until its release.

#include <memory>
#include <vector>

#include <xcb/xcb_keysyms.h>

#include "app/hotkey/key_grabber.h"
#include "app/platform/xcb_key_grabs.h"
#include "app/platform/xcb_connection.h"
#include "core/base/result.h"

namespace pivra {

class XcbKeyGrabber final : public KeyGrabber {
 public:
  // Connects to DISPLAY; an error when no X server answers.
  static Result<std::unique_ptr<KeyGrabber>> open();
  ~XcbKeyGrabber() override;

  int event_descriptor() const override;
  bool grab(const Hotkey& hotkey) override;
  void release() override;
  int take_presses() override;

  // Whether a press of the held combination waits for its release.
  bool holding() const { return holding_; }

 private:
  explicit XcbKeyGrabber(std::unique_ptr<XcbConnection> x);

  std::unique_ptr<XcbConnection> x_;
  xcb_key_symbols_t* symbols_;
  std::vector<KeyGrab> grabs_;
  bool holding_ = false;
};

} // namespace pivra
