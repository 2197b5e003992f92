#pragma once
// What a pairing offer is made of: the link a phone scans,
//   pivra://pair?v=1&name={}&hosts={}&port={}&secret={}
// its QR code, the PC's name and the offer record the settings page shows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/data_dir.h"
#include "phone/crypto.h"
#include "core/text/percent_encode.h"

namespace pivra {

class JsonWriter;

inline constexpr std::uint64_t kPairingWindowMs = 300000;

// The reply of start_phone_pairing and the `pairing` of the phone status.
struct PhonePairing {
  std::string uri;
  std::string svg;  // empty when the link could not be drawn
  std::uint64_t expires_at = 0;
  bool operator==(const PhonePairing&) const = default;
};

void write_phone_pairing(JsonWriter& writer, const PhonePairing& pairing);

// The host name of this machine; none when it cannot be read.
std::optional<std::string> system_host_name();

// COMPUTERNAME when it is set and valid UTF-8 (unchanged, even empty), else
// the host name, else "Pivra PC".
std::string pc_name(const EnvLookup& env = process_env,
                    const std::function<std::optional<std::string>()>& host_name = system_host_name);

std::string pairing_link(std::string_view name, std::string_view host, std::uint16_t port, const SymmetricKey& secret);

// The link as a QR code (level M, modules of at least 8 pixels, at least
// 220 pixels wide, black on white); empty when it cannot be drawn.
std::string pairing_qr_svg(std::string_view link);

} // namespace pivra
