#pragma once
// Tells when a video device is opened or closed, or a video node comes or
// goes: inotify on each "video*" node of the device folder and on the folder
// itself. Nothing is polled: the camera's users are looked for only then.

#include <filesystem>
#include <vector>

namespace pivra {

class CameraWatch {
 public:
  explicit CameraWatch(std::filesystem::path dev);
  ~CameraWatch();
  CameraWatch(const CameraWatch&) = delete;
  CameraWatch& operator=(const CameraWatch&) = delete;

  // Readable while something is to be taken; -1 when inotify is not there.
  int fd() const { return fd_; }
  // Reads what happened; true when a video node was opened, closed, added
  // or removed.
  bool take();
  // The video nodes as last seen.
  const std::vector<std::filesystem::path>& nodes() const { return nodes_; }

 private:
  void watch_nodes();

  std::filesystem::path dev_;
  int fd_ = -1;
  std::vector<int> node_watches_;
  std::vector<std::filesystem::path> nodes_;
};

} // namespace pivra
