// Pairing end to end the way a phone does it: the QR code on the page is
// read by ZXing, and a phone written from phone/PROTOCOL.md alone (Python,
// python3-cryptography) pairs with the link and comes back with its key.

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/phone/file_sender.h"
#include "app/phone/phone_pairing.h"
#include "app/phone/phone_test_support.h"
#include "core/testing/child_process.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;
using test::BridgeFixture;

// A program driven one line at a time, one answer line per command.
class Scripted {
 public:
  // The child starts with the fixture, with no extra environment or settings passed, and the one
  // process keeps its state between commands.
  Scripted(const std::string& path, const std::vector<std::string>& args) : process_(path, args, {}) {}
  std::string ask(const std::string& line) {
    process_.write_stdin(line + "\n");
    // No line within 30 s becomes a text that matches no expected answer, so a stuck peer fails
    // the comparison instead of hanging the test.
    return process_.read_stdout_line(30s).value_or("(no answer)");
  }

 private:
  test::ChildProcess process_;
};

// Renders the SVG to a PNG with rsvg-convert, then collects what ZXingReader prints. A failed
// conversion or pipe gives an empty string, which the caller's comparison with the link turns into
// a failure.
std::string read_qr_code(const TempFolder& folder, const std::string& svg) {
  write_test_file(folder / "offer.svg", svg);
  const std::string png = (folder / "offer.png").string();
  if (std::system(("rsvg-convert -o '" + png + "' '" + (folder / "offer.svg").string() + "'").c_str()) != 0) return {};
  std::string text;
  if (FILE* pipe = ::popen(("ZXingReader -format QRCode -bytes '" + png + "'").c_str(), "r")) {
    char buffer[512];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    ::pclose(pipe);
  }
  return text;
}

TEST(PhonePeer, PairsFromTheQrCodeAndComesBackWithItsKey) {
  BridgeFixture f;
  std::uint64_t now = 1700000000000;
  // The clock stands still at `now`, so expiry, pairing time and last-seen time can be compared as
  // exact numbers.
  f.hub->clock = [&now] { return now; };
  // Set before the server runs: its connections read it.
  TempFolder files;
  f.hub->downloads = [&files]() -> std::optional<std::filesystem::path> { return files / "Downloads"; };
  ASSERT_NE(f.start(), 0);
  f.take_events();

  Result<PhonePairing> offer = start_phone_pairing(*f.hub);
  ASSERT_TRUE(offer) << offer.error().message;
  EXPECT_EQ(offer->expires_at, now + 300000);
  // `rfind` from position 0 matches only a prefix; the secret differs on each run, so the
  // comparison stops just before its value.
  EXPECT_EQ(offer->uri.rfind("pivra://pair?v=1&name=Test%20PC&hosts=127.0.0.1&port=" + std::to_string(f.port) +
                                 "&secret=",
                             0),
            0u)
      << offer->uri;
  const std::string link = read_qr_code(f.folder, offer->svg);
  ASSERT_EQ(link, offer->uri) << "ZXing reads the link off the QR code";
  std::vector<std::string> events = f.take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "phone-changed");
  EXPECT_EQ(events[1].rfind("phone-live ", 0), 0u);

  Scripted peer("/usr/bin/python3", {std::string(PIVRA_SOURCE_DIR) + "/phone/sim/phone_peer.py"});
  const std::string paired = peer.ask("pair " + link + " py-phone Python Phone");
  ASSERT_EQ(paired.rfind("paired ", 0), 0u) << paired;
  // "paired " is seven characters; what follows is the device key, needed for the saved file and
  // the reconnect below.
  const std::string device_key = paired.substr(7);

  // The registration arrives from the bridge's own threads, so the test waits for it. Waiting
  // leaves the events in place, and the take below still sees both.
  ASSERT_TRUE(f.wait_for_event(
      [](const std::string& e) { return e.find(R"("connected":true)") != std::string::npos; }));
  events = f.take_events();
  ASSERT_EQ(events.size(), 2u) << "the pairing itself announces nothing; the registration does";
  EXPECT_EQ(events[0], "phone-changed");
  EXPECT_EQ(events[1],
            R"(phone-live {"connected":true,"name":"Python Phone","battery":null,"ringing":false,"can_ring":false,)"
            R"("can_share":false,"can_files":false})");
  // The key on disk must equal the one the phone reported, and both times equal the frozen clock.
  EXPECT_EQ(read_test_file(f.folder / "phone.json"), R"({
  "devices": [
    {
      "id": "py-phone",
      "name": "Python Phone",
      "key": ")" + device_key + R"(",
      "paired_at": 1700000000000,
      "last_seen": 1700000000000
    }
  ]
})");
  struct stat info {};
  ASSERT_EQ(::stat((f.folder / "phone.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(build_phone_status(*f.hub).pairing) << "the offer is used up";

  EXPECT_EQ(peer.ask("close"), "ok");
  // Waits until the hub reports the first connection's end before the phone connects again under
  // the same id.
  EXPECT_TRUE(f.next_end());
  // This time the phone proves itself with the device key; the link is no longer involved.
  EXPECT_EQ(peer.ask("connect 127.0.0.1 " + std::to_string(f.port) + " py-phone " + device_key), "ok");
  EXPECT_EQ(peer.ask("ping"), "ok");
  EXPECT_EQ(peer.ask(R"(send {"type":"battery","percent":50,"charging":true})"), "ok");
  // The battery message is applied on the bridge's side in its own time, so the state is polled.
  EXPECT_TRUE(f.wait_until([&] { return compute_phone_live(*f.hub).battery == BatteryStatus{50, true}; }));
  EXPECT_EQ(compute_phone_live(*f.hub).name, "Python Phone");
  // The two escaped bytes are é in UTF-8; it must arrive intact and the quotes must come back
  // escaped in the JSON.
  ASSERT_TRUE(queue_to_phone(*f.hub, "py-phone", DesktopMessage{DesktopMessage::Share{"caf\xC3\xA9 \"quoted\""}}));
  EXPECT_EQ(peer.ask("recv"), R"(message {"type":"share","text":"café \"quoted\""})");

  // Files both ways, each of three pieces, the last one short.
  std::string bytes(46080 * 2 + 1000, '\0');
  // 31 is odd, so each run of 256 bytes holds every byte value once, zero included: the transfer
  // must carry binary data unchanged.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 256);
  write_test_file(files / "photo.jpg", bytes);
  EXPECT_EQ(peer.ask("send-file f1 " + (files / "photo.jpg").string() + " holiday.jpg"), "ok");
  // The answered ping marks the point after which the test reads the download without polling.
  EXPECT_EQ(peer.ask("ping"), "ok");
  EXPECT_EQ(read_test_file(files / "Downloads" / "holiday.jpg"), bytes);

  // The phone registered with can_files false, so it announces the feature before the desktop
  // sends it a file.
  EXPECT_EQ(peer.ask(R"(send {"type":"features","features":["files"]})"), "ok");
  EXPECT_EQ(peer.ask("ping"), "ok");
  ASSERT_TRUE(send_files_to_phone(f.hub, {files / "photo.jpg"}));
  // The announcement carries the path's file name, the size (2 * 46080 + 1000 = 93160) and the
  // media type.
  EXPECT_EQ(peer.ask("recv-file " + (files / "back.jpg").string()),
            "file photo.jpg " + std::to_string(bytes.size()) + " image/jpeg");
  EXPECT_EQ(read_test_file(files / "back.jpg"), bytes);
}

} // namespace
} // namespace pivra
