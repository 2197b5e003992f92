#pragma once
// Test support: a certificate authority made by the `openssl` program at run
// time, and server certificates it signs. Nothing on the machine trusts it;
// only a test's own client is told to.

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace pivra::test {

struct ServerCertificate {
  std::filesystem::path certificate;  // PEM, the server's certificate
  std::filesystem::path key;          // PEM, its private key
};

class TestCertificateAuthority {
 public:
  // Makes the authority's key and certificate in `folder`.
  static Result<TestCertificateAuthority> create(const std::filesystem::path& folder);

  // The authority's certificate (PEM): the file a test's client trusts.
  const std::filesystem::path& certificate() const { return certificate_; }

  // A certificate for `names` (host names, or IPv4 addresses), signed by
  // this authority; files named after `stem` in the authority's folder.
  Result<ServerCertificate> issue(const std::string& stem, const std::vector<std::string>& names) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path certificate_;
  std::filesystem::path key_;
};

// One authority for the whole test program, made on first use in a
// temporary folder that is removed when the program ends.
Result<const TestCertificateAuthority*> shared_test_authority();

} // namespace pivra::test
