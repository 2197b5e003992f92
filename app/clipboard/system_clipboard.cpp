/*
 * Opens the X11 clipboard or, when that fails, returns an object that keeps the error message and
 * gives it back on every offer. The pointer is set either way.
 */
#include "app/clipboard/system_clipboard.h"

#include "app/clipboard/x11_clipboard.h"

namespace pivra {
namespace {

class UnavailableClipboard final : public Clipboard {
 public:
  explicit UnavailableClipboard(std::string reason) : reason_(std::move(reason)) {}
  Status offer(std::vector<ClipboardEntry>) override { return Error{reason_}; }
  std::optional<std::vector<std::string>> targets() override { return std::nullopt; }
  std::optional<std::string> read(std::string_view, ReadLimit) override { return std::nullopt; }
  std::uint64_t sequence() override { return 0; }
  std::uint64_t unanswered_reads() override { return 0; }
  // Drops the callback: sequence() stays at 0 here, so there is no change to report.
  void on_change(std::function<void()>) override {}
  bool hand_over_to_manager() override { return false; }

 private:
  std::string reason_;
};

} // namespace

std::shared_ptr<Clipboard> open_system_clipboard() {
  auto opened = X11Clipboard::open();
  if (opened) return std::move(*opened);
  return std::make_shared<UnavailableClipboard>(opened.error().message);
}

} // namespace pivra
