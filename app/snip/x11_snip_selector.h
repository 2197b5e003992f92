#pragma once
// The snip selector on X11: each opening runs on a thread of its own
// ("pivra-snip") with its own XCB connection. It grabs the pointer (with a
// crosshair) and the keyboard, outlines the dragged rectangle with four thin
// override-redirect windows just outside it, and, once they are gone, reads
// the rectangle from the root window and offers it on CLIPBOARD as
// image/png. Esc or a right click closes it empty; a bare click keeps it open.

#include <cstdint>
#include <memory>
#include <mutex>

#include "app/clipboard/clipboard.h"
#include "app/snip/snip_selector.h"

namespace pivra {

inline constexpr std::string_view kSnipTakenFailedLine = "[pivra] the snip could not be taken: {}\n";

class X11SnipSelector final : public SnipSelector {
 public:
  explicit X11SnipSelector(std::shared_ptr<Clipboard> clipboard);
  ~X11SnipSelector() override;

  Result<std::uint64_t> open() override;
  bool is_open(std::uint64_t opening) override;
  void close(std::uint64_t opening) override;

  struct Session;

 private:
  void stop_locked();

  std::shared_ptr<Clipboard> clipboard_;
  std::mutex lock_;
  std::uint64_t openings_ = 0;
  std::unique_ptr<Session> current_;
};

} // namespace pivra
