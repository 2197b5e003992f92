// The address that pairing offers for a bridge bound to every interface, in
// network namespaces of their own (unshare -rn): first with nothing but the
// loopback interface, then with one more address and a default route. The
// API test host in phone mode runs inside; skipped where the system allows
// no such namespace.

#include <gtest/gtest.h>

#include "core/testing/child_process.h"
#include "core/testing/private_namespaces.h"
#include "core/testing/temp_folder.h"

namespace pivra {
namespace {

using namespace std::chrono_literals;

// The `hosts` of the pairing link, or the error of the offer.
std::string offered_inside(const std::string& network_setup) {
  TempFolder data;
  const std::string host = std::string(PIVRA_BINARY_DIR) + "/app/test_host/pivra_test_host";
  const std::string script = "ip link set lo up && " + network_setup + "exec \"$0\" --phone-port 0";
  test::ChildProcess::Finished done =
      test::run_program("/usr/bin/unshare", {"-rn", "/bin/sh", "-c", script, host},
                        {{"PIVRA_DATA_DIR", data.path().string()}, {"PIVRA_PHONE_BIND", "0.0.0.0"}},
                        "phone-pair\nstop\n");
  const auto offer = done.out.find("pivra://pair?");
  if (offer != std::string::npos) {
    const auto hosts = done.out.find("hosts=", offer) + 6;
    return done.out.substr(hosts, done.out.find('&', hosts) - hosts);
  }
  const auto error = done.out.find("\nerror ");
  if (error == std::string::npos) return "(no offer) " + done.out + done.err;
  return done.out.substr(error + 7, done.out.find('\n', error + 1) - error - 7);
}

TEST(NetworkProbe, OffersTheAddressOfTheDefaultRouteAndNeverLoopback) {
  if (auto refused = test::namespace_refusal({"-rn", "true"}))
    GTEST_SKIP() << "this system allows no private network namespace: " << *refused;
  EXPECT_EQ(offered_inside(""), "this computer does not seem to be on a network");
  EXPECT_EQ(offered_inside("ip link add v0 type veth peer name v1 && ip addr add 192.168.1.20/24 dev v0 && "
                           "ip link set v0 up && ip link set v1 up && ip route add default via 192.168.1.1 && "),
            "192.168.1.20");
}

} // namespace
} // namespace pivra
