// A registered phone connection's inbound stream from arbitrary bytes. Each
// input is one connection of a paired phone over loopback: a real handshake
// (a fresh nonce per input), then the input read as a list of pieces the
// harness writes: raw bytes as they are, plaintexts it seals, or messages it
// seals from a few templates with fuzzed values, so that the handlers behind
// the loop are reached. The phone then ends its writing side and reads until
// the desktop closes. Besides crashes it checks that the closed connection
// left the phone disconnected and that what the phone reported stays within
// its bounds.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/phone/phone_bridge.h"
#include "app/phone/phone_hub.h"
#include "app/shell/async_runtime.h"
#include "core/base64/base64.h"
#include "core/text/unicode.h"
#include "phone/sim/sim_phone.h"

namespace {

using namespace pivra;
using namespace std::chrono_literals;

void check(bool condition) {
  if (!condition) std::abort();
}

SymmetricKey fuzz_key() {
  SymmetricKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x40 + i);
  return key;
}

struct Desktop {
  Desktop() {
    // In memory where the system offers it: every connection writes phone.json.
    char folder[] = "/dev/shm/pivra-phone-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
      std::snprintf(folder, sizeof folder, "%s", "/tmp/pivra-fuzz-XXXXXX");
      check(::mkdtemp(folder) != nullptr);
    }
    hub = std::make_shared<PhoneHub>(store, std::string(folder) + "/phone.json",
                                     std::vector<Device>{{"fuzz", "Fuzz", encode_base64url(fuzz_key()), 1, {}}});
    hub->limits.handshake = 5s;
    hub->limits.write = 5s;
    hub->desktop_name = [] { return std::string("Fuzz PC"); };
    hub->connection_ended = [](const std::optional<std::string>&) {};
    Result<std::string> address = start_phone_bridge(hub, runtime, 0, "127.0.0.1");
    check(address.ok());
    port = static_cast<std::uint16_t>(std::stoi(address->substr(address->rfind(':') + 1)));
  }

  std::shared_ptr<ActivityStore> store = std::make_shared<ActivityStore>();
  std::shared_ptr<PhoneHub> hub;
  AsyncRuntime runtime{2, 1};
  std::uint16_t port = 0;
  std::uint64_t connections = 0;
};

Desktop& desktop() {
  static Desktop* made = new Desktop();  // lives for the whole run
  return *made;
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ == size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string bytes(std::size_t most) {
    std::size_t count = std::min(most, size_ - at_);
    std::string out(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::string json_text(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
  }
  return out + "\"";
}

// One message of a known shape with fuzzed values.
std::string templated(Input& in) {
  switch (in.byte() % 6) {
    case 0: return R"({"type":"battery","percent":)" + std::to_string(in.byte()) + R"(,"charging":)" +
                   (in.byte() & 1 ? "true" : "false") + "}";
    case 1: {
      std::string list = R"({"type":"features","features":[)";
      for (int n = in.byte() % 40, i = 0; i < n; ++i) list += (i ? "," : "") + json_text(in.bytes(in.byte() % 48));
      return list + "]}";
    }
    case 2: return std::string(R"({"type":"ring_state","ringing":)") + (in.byte() & 1 ? "true" : "false") + "}";
    case 3: return R"({"type":"ping"})";
    case 4: return R"({"type":"notification","id":)" + json_text(in.bytes(8)) + R"(,"app":"x","title":)" +
                   json_text(in.bytes(in.byte())) + "}";
    default: return R"({"type":"share","text":)" + json_text(in.bytes(in.byte())) + "}";
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Desktop& d = desktop();
  sim::SimPhone phone("fuzz", "Fuzz");
  if (!phone.connect("127.0.0.1", d.port)) return 0;
  sim::HelloNonce nonce{};
  const std::uint64_t count = ++d.connections;
  for (std::size_t i = 0; i < 8; ++i) nonce[i] = static_cast<std::uint8_t>(count >> (8 * i));
  check(phone.hello(false, fuzz_key(), nonce).ok());
  check(phone.receive_message(10s).ok());  // features

  Input in(data, size);
  while (!in.empty()) {
    const std::uint8_t kind = in.byte();
    Status sent;
    if (kind < 64) {
      std::string raw = in.bytes(kind);
      sent = phone.write_bytes({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
    } else if (kind < 128) {
      sent = phone.send_message(in.bytes(static_cast<std::size_t>(in.byte()) * 4));
    } else {
      sent = phone.send_message(templated(in));
    }
    if (!sent) break;  // the desktop has ended the connection
  }
  phone.finish_writing();
  check(phone.closed_within(30s));
  phone.close();

  PhoneLive live = compute_phone_live(*d.hub);
  check(!live.connected);
  auto sessions = d.hub->sessions.lock();
  if (auto session = sessions->find("fuzz"); session != sessions->end()) {
    check(!session->second.battery || session->second.battery->percent <= 100);
    check(session->second.features.empty());
  }
  return 0;
}
