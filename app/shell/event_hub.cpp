/*
 * Routes each event to in-process listeners and to the pages registered for it. A mutex guards
 * listeners_ because emits may come from different threads; page_listeners_ has no lock, so the
 * page_ methods must run on the thread that executes shell_.post work, where deliveries read it.
 */
#include "app/shell/event_hub.h"


namespace pivra {

void EventHub::page_listen(std::string_view label, std::string_view event) {
  auto& events = page_listeners_[std::string(label)];
  auto found = events.find(event);
  if (found == events.end()) {
    events.emplace(std::string(event), 1);
  } else {
    // Counted per window and event: two listens need two unlistens before delivery stops.
    ++found->second;
  }
}

void EventHub::page_unlisten(std::string_view label, std::string_view event) {
  auto window = page_listeners_.find(label);
  if (window == page_listeners_.end()) return;
  auto found = window->second.find(event);
  if (found == window->second.end()) return;
  if (--found->second <= 0) window->second.erase(found);
}

void EventHub::page_reset(std::string_view label) {
  auto window = page_listeners_.find(label);
  if (window != page_listeners_.end()) page_listeners_.erase(window);
}

bool EventHub::page_listens(std::string_view label, std::string_view event) const {
  auto window = page_listeners_.find(label);
  return window != page_listeners_.end() && window->second.find(event) != window->second.end();
}

std::uint64_t EventHub::listen(std::string event, AppListener listener) {
  std::lock_guard lock(listeners_mutex_);
  std::uint64_t id = next_listener_id_++;
  listeners_.push_back({id, std::move(event), std::make_shared<const AppListener>(std::move(listener))});
  return id;
}

void EventHub::unlisten(std::uint64_t id) {
  std::lock_guard lock(listeners_mutex_);
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void EventHub::emit_all(std::string_view event, std::string payload_json) {
  std::vector<std::shared_ptr<const AppListener>> matching;
  {
    // The lock covers only the copying, so a listener may itself call listen, unlisten or emit_all
    // without deadlock; the shared pointers keep a callable alive if it is unlistened meanwhile.
    std::lock_guard lock(listeners_mutex_);
    for (const Listener& l : listeners_) {
      if (l.event == event) matching.push_back(l.call);
    }
  }
  for (const auto& call : matching) (*call)(payload_json);
  deliver_to_pages(std::string(event), std::move(payload_json), std::nullopt);
}

void EventHub::emit_to(std::string_view label, std::string_view event, std::string payload_json) {
  deliver_to_pages(std::string(event), std::move(payload_json), std::string(label));
}

void EventHub::deliver_to_pages(std::string event, std::string payload_json, std::optional<std::string> only_label) {
  // The closure owns its strings because the caller's views may be gone when it runs. Registration
  // is checked at that point, so a page that unlistened after the emit is skipped.
  shell_.post([this, event = std::move(event), payload_json = std::move(payload_json),
               only_label = std::move(only_label)] {
    for (const std::string& window : shell_.window_labels()) {
      if (only_label && window != *only_label) continue;
      if (page_listens(window, event)) shell_.deliver_event(window, event, payload_json);
    }
  });
}

} // namespace pivra
