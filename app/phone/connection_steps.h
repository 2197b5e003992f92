#pragma once
// The steps of a phone connection that only touch the hub: choosing the key
// a Hello is checked with, accepting it, completing a pairing, registering
// the connection and removing its traces at the end. The socket side is in
// phone_connection.cpp.

#include <memory>
#include <string>
#include <string_view>

#include "app/phone/link_channels.h"
#include "app/phone/phone_hub.h"
#include "core/base/result.h"
#include "phone/handshake.h"

namespace pivra {

// How connections end; "[pivra] phone connection closed: {}" prints them.
inline constexpr std::string_view kHandshakeTimedOut = "handshake timed out";
inline constexpr std::string_view kUnknownPhone = "unknown phone or no pairing in progress";
inline constexpr std::string_view kTooManyPhones = "at most {} phones can be paired";
inline constexpr std::string_view kPairingNotSaved = "could not save the pairing";
// The card that tells the user why; its text is kPairingNotSaved and the error.
inline constexpr std::string_view kPairingFailedTitle = "Couldn't pair {}";
inline constexpr std::string_view kPhoneWentQuiet = "phone went quiet";
inline constexpr std::string_view kConnectionClosed = "connection closed";
inline constexpr std::string_view kWriteTimedOut = "write timed out";
inline constexpr std::string_view kGaveWay = "gave way to a newer connection";
inline constexpr std::string_view kNoPhonePlace = "at most {} phones can be connected at once";
inline constexpr std::string_view kConnectionClosedLine = "[pivra] phone connection closed: {}\n";

// The 32-byte key of a Hello: the pairing window's secret for a pairing
// phone while the window is open (strictly before its end), the stored
// device key for a returning one; else kUnknownPhone.
Result<SymmetricKey, Error> choose_hello_key(PhoneHub& hub, const ParsedHello& hello);

// Checks the proof and answers with the Welcome and the connection's keys.
// A Hello whose nonce this device already used in this run is refused like
// a wrong proof: a captured Hello cannot be played again.
Result<AcceptedHello, Error> accept_phone_hello(PhoneHub& hub, const ParsedHello& hello, const SymmetricKey& key);

// The name of a returning phone: the stored one, or "Phone" when it was
// removed meanwhile.
std::string returning_phone_name(PhoneHub& hub, std::string_view device_id);

struct CompletedPairing {
  std::string device_key;  // URL-safe Base64, sent to the phone in `paired`
  std::string name;
};

// Stores the pairing phone with a new key (replacing its earlier record),
// closes the window and clears the shown offer, without announcing. Refused
// when five other phones are paired, and with kPairingNotSaved when phone.json
// cannot be written (a card tells the user why); then nothing changes and
// the window stays open.
Result<CompletedPairing, Error> complete_pairing(PhoneHub& hub, const ParsedHello& hello);

// A registered connection's ends of its queues.
struct ConnectionQueues {
  std::string device_id;
  std::string name;
  std::shared_ptr<OutboundQueue> outbound;
  std::shared_ptr<FileQueue> files;
};

// Makes the connection the phone's one: its queues in the hub (closing an
// older connection's), last_seen, a ready session; then announces.
void register_connection(PhoneHub& hub, const ConnectionQueues& connection);

// Undoes the registration once the loop has ended. A connection that a newer
// one of the same phone replaced leaves the session and ring card alone.
void tear_down_connection(PhoneHub& hub, const ConnectionQueues& connection);

} // namespace pivra
