/*
 * Keeps one non-blocking inotify descriptor that watches the device folder and each video node in
 * it. take() empties the event queue, and when a node came or went it runs watch_nodes(), which
 * lists the folder again and replaces the node watches; after construction, nodes() changes only
 * there.
 */
#include "app/providers/camera/camera_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

#include "app/providers/camera/video_holders.h"

namespace pivra {

CameraWatch::CameraWatch(std::filesystem::path dev)
    : dev_(std::move(dev)), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0) return;
  ::inotify_add_watch(fd_, dev_.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR);
  // Listed after the folder's watch is set, so a node created in between still leaves an event for
  // take().
  watch_nodes();
}

CameraWatch::~CameraWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void CameraWatch::watch_nodes() {
  for (int watch : node_watches_) ::inotify_rm_watch(fd_, watch);
  node_watches_.clear();
  nodes_ = video_nodes(dev_);
  for (const std::filesystem::path& node : nodes_) {
    const int watch = ::inotify_add_watch(fd_, node.c_str(), IN_OPEN | IN_CLOSE);
    if (watch >= 0) node_watches_.push_back(watch);
  }
}

bool CameraWatch::take() {
  if (fd_ < 0) return false;
  bool happened = false;
  bool nodes_changed = false;
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    const ssize_t length = ::read(fd_, buffer, sizeof buffer);
    if (length <= 0) break;
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & (IN_OPEN | IN_CLOSE)) happened = true;
      // Events from a node's own watch carry no name (len is 0), so a name here comes from the
      // folder's watch.
      if (event->len > 0 && std::strncmp(event->name, "video", 5) == 0 &&
          (event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))) {
        nodes_changed = true;
      }
    }
  }
  if (nodes_changed) watch_nodes();
  return happened || nodes_changed;
}

} // namespace pivra
