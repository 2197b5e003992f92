/*
 * Opens a pairing window and returns the link and QR code that a phone needs to join, with the
 * time the window ends. It takes the bridge's bound address, asks the probe for one if that is
 * unspecified, and draws a new secret that goes into both the window and the link. The error
 * returns all come before the window is replaced, so a failed start leaves an earlier window as it
 * was.
 */
#include "app/phone/phone_pairing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pivra {
namespace {

// Closes the probe's socket however the probe ends.
struct ProbeSocket {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ~ProbeSocket() {
    if (fd >= 0) ::close(fd);
  }
};

} // namespace

std::optional<std::string> probe_network_address() {
  ProbeSocket probe;
  if (probe.fd < 0) return std::nullopt;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (::bind(probe.fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
  sockaddr_in documentation{};
  documentation.sin_family = AF_INET;
  documentation.sin_port = htons(9);
  ::inet_pton(AF_INET, "192.0.2.1", &documentation.sin_addr);
  // Connecting a UDP socket sends nothing. It makes the kernel choose a route, and getsockname
  // then tells which local address that route uses. With no route, connect fails and there is no
  // address.
  if (::connect(probe.fd, reinterpret_cast<const sockaddr*>(&documentation), sizeof documentation) != 0)
    return std::nullopt;
  sockaddr_in local{};
  socklen_t size = sizeof local;
  if (::getsockname(probe.fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return std::nullopt;
  const std::uint32_t address = ntohl(local.sin_addr.s_addr);
  // Zero means no address was chosen, and 127 in the top byte is loopback, which a phone can't
  // reach.
  if (address == 0 || (address >> 24) == 127) return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) == nullptr) return std::nullopt;
  return std::string(text);
}

Result<PhonePairing> start_phone_pairing(PhoneHub& hub, const NetworkProbe& probe) {
  std::optional<BridgeAddress> bound;
  {
    // The address is copied out so that the server lock isn't held during the probe.
    auto server = hub.server.lock();
    if (*server) bound = (*server)->address;
  }
  if (!bound) return Error{std::string(kBridgeOff)};

  std::string host;
  if (!bound->unspecified) {
    host = bound->ip;
  } else if (std::optional<std::string> found = probe()) {
    host = *found;
  } else {
    return Error{std::string(kNoNetwork)};
  }

  SymmetricKey secret{};
  if (!hub.random(secret)) return Error{std::string(kNoPairingSecret)};
  const std::uint64_t expires_at = hub.clock() + kPairingWindowMs;
  {
    auto devices = hub.devices.lock();
    // A new start replaces any open window, so the old secret is wiped before it is overwritten.
    if (devices->window) wipe_secret(devices->window->secret);
    devices->window = PairingWindow{secret, expires_at};
  }
  const std::string name = hub.desktop_name ? hub.desktop_name() : pc_name();
  std::string link = pairing_link(name, host, bound->port, secret);
  wipe_secret(secret);
  *hub.shown_offer.lock() = link;
  announce_phone_change(hub);
  std::string svg = pairing_qr_svg(link);
  return PhonePairing{std::move(link), std::move(svg), expires_at};
}

} // namespace pivra
