/*
 * Leaves -1 in a closed or moved-from owner so no descriptor is closed twice, and guards a send's
 * first-wins reason with a mutex.
 */
#include "app/phone/phone_files.h"

#include <unistd.h>

namespace pivra {

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
  // Without this check, moving onto itself would close the descriptor and leave -1.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void OwnedFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SendControl::store_reason(std::string reason) {
  std::lock_guard lock(mutex_);
  if (!reason_) reason_ = std::move(reason);
}

std::optional<std::string> SendControl::reason() const {
  std::lock_guard lock(mutex_);
  return reason_;
}

} // namespace pivra
