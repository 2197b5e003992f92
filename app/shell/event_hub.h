#pragma once
// Named events from the native side to the pages and to the application's
// own listeners. An event for every window reaches each page that listens
// for its name and every in-process listener of that name; an event for one
// label reaches only that window's page. Payloads arrive as JSON text,
// serialised once by the sender ("null" when there is none).
//
// Pages say which names they follow (the bridge's listen and unlisten), so a
// page is only handed the events it asked for; a page that loads anew starts
// with no listeners. Delivery to pages always goes through the windowing
// thread's queue, so events reach a page in the order they were emitted from
// any one thread, and emitting never waits for a page.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/window_shell.h"

namespace pivra {

using AppListener = std::function<void(const std::string& payload_json)>;

class EventHub {
 public:
  explicit EventHub(WindowShell& shell) : shell_(shell) {}
  EventHub(const EventHub&) = delete;
  EventHub& operator=(const EventHub&) = delete;

  // Page subscriptions, windowing thread only. Each listen counts once; the
  // page stops receiving a name when its last listen of it is undone.
  void page_listen(std::string_view label, std::string_view event);
  void page_unlisten(std::string_view label, std::string_view event);
  // The window's page is loading again: its old listeners are gone.
  void page_reset(std::string_view label);
  bool page_listens(std::string_view label, std::string_view event) const;

  // In-process listeners, any thread. A listener runs on the emitting thread,
  // with no lock of the hub held; it must not throw.
  std::uint64_t listen(std::string event, AppListener listener);
  void unlisten(std::uint64_t id);

  // Any thread.
  void emit_all(std::string_view event, std::string payload_json);
  void emit_to(std::string_view label, std::string_view event, std::string payload_json);

 private:
  void deliver_to_pages(std::string event, std::string payload_json, std::optional<std::string> only_label);

  struct Listener {
    std::uint64_t id;
    std::string event;
    std::shared_ptr<const AppListener> call;
  };

  WindowShell& shell_;
  // label -> event -> number of listens; windowing thread only.
  std::map<std::string, std::map<std::string, int, std::less<>>, std::less<>> page_listeners_;
  std::mutex listeners_mutex_;
  std::uint64_t next_listener_id_ = 1;
  std::vector<Listener> listeners_;
};

} // namespace pivra
