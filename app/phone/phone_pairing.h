#pragma once
// Pairing offers: a fresh secret valid for five minutes, shown as a link and
// its QR code; a phone that proves it holds the secret becomes paired.

#include <optional>
#include <string>
#include <string_view>

#include "app/phone/pairing_link.h"
#include "app/phone/phone_hub.h"
#include "core/base/result.h"

namespace pivra {

inline constexpr std::string_view kBridgeOff = "turn on the phone bridge first";
inline constexpr std::string_view kNoNetwork = "this computer does not seem to be on a network";
inline constexpr std::string_view kNoPairingSecret = "could not draw a pairing secret, try again";

// The local IPv4 address the system would use to reach the network (a UDP
// socket "connected" to a documentation address, which sends nothing); none
// when there is no route or only a loopback or unspecified address.
std::optional<std::string> probe_network_address();

// Opens (or renews) the pairing window and answers with the offer. The host
// in the link is the bridge's own address when it is bound to one, else
// `probe()`'s. Nothing changes on a failure.
using NetworkProbe = std::function<std::optional<std::string>()>;
Result<PhonePairing> start_phone_pairing(PhoneHub& hub, const NetworkProbe& probe = probe_network_address);

} // namespace pivra
