/*
 * Makes short-lived certificates for tests by running the openssl command. create() makes a
 * self-signed authority in a folder, and issue() has it sign a server certificate in two steps, a
 * request with a new key and then the signature. shared_test_authority() creates one authority on
 * first use, hands the same one to later callers and removes its folder at program exit.
 */
#include "core/testing/test_certificates.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <mutex>
#include <random>

extern char** environ;

namespace pivra::test {
namespace {

// Runs `openssl` with `args`; its output goes nowhere.
Status run_openssl(std::vector<std::string> args) {
  // The program name goes first as argv[0], which also makes the failure message below a complete
  // command line.
  args.insert(args.begin(), "openssl");
  std::vector<char*> argv;
  // These pointers refer into `args`, so it must not change until the process has been spawned.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return Error{"could not start openssl"};
  int status = 0;
  // A signal can interrupt waitpid(), so it is called again until the child has been collected.
  while (waitpid(pid, &status, 0) < 0) {
  }
  // Death by a signal counts as failure, just like a nonzero exit code.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string line;
    for (const std::string& arg : args) line += arg + " ";
    return Error{"openssl failed: " + line};
  }
  return {};
}

// Decides between an IP and a DNS entry in the certificate; clients match an address only against
// IP entries.
bool is_ipv4(const std::string& name) {
  in_addr address{};
  return inet_pton(AF_INET, name.c_str(), &address) == 1;
}

// Arguments for a new P-256 key. "-nodes" leaves the key file unencrypted, so no passphrase is
// asked for.
const std::vector<std::string> kEcKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

} // namespace

Result<TestCertificateAuthority> TestCertificateAuthority::create(const std::filesystem::path& folder) {
  TestCertificateAuthority authority;
  authority.folder_ = folder;
  authority.certificate_ = folder / "test-ca.pem";
  authority.key_ = folder / "test-ca.key";
  // "-x509" makes req write a self-signed certificate instead of a signing request, valid for 7
  // days.
  Status made = run_openssl(joined({"req", "-x509"}, joined(kEcKey, {"-keyout", authority.key_.string(), "-out",
                                                                      authority.certificate_.string(), "-days", "7",
                                                                      "-subj", "/CN=Pivra Test CA"})));
  if (!made) return made.take_error();
  return authority;
}

// `stem` names the .key, .csr and .pem files in the authority's folder, so reusing one overwrites
// the earlier certificate.
Result<ServerCertificate> TestCertificateAuthority::issue(const std::string& stem,
                                                          const std::vector<std::string>& names) const {
  std::string alt_names = "subjectAltName=";
  for (const std::string& name : names) {
    if (alt_names.back() != '=') alt_names += ",";
    alt_names += (is_ipv4(name) ? "IP:" : "DNS:") + name;
  }
  const std::string common_name = names.empty() ? "pivra-test" : names.front();
  ServerCertificate issued{folder_ / (stem + ".pem"), folder_ / (stem + ".key")};
  const std::filesystem::path request = folder_ / (stem + ".csr");
  Status asked = run_openssl(joined({"req"}, joined(kEcKey, {"-keyout", issued.key.string(), "-out", request.string(),
                                                             "-subj", "/CN=" + common_name, "-addext", alt_names})));
  if (!asked) return asked.take_error();
  std::random_device random;
  // "-copy_extensions copy" carries the alternative names over from the request; without it the
  // certificate would lack them and host checks would fail. The "| 1u" keeps the serial from being
  // zero: 0 becomes 1, 6 becomes 7.
  Status signed_ok = run_openssl({"x509", "-req", "-in", request.string(), "-CA", certificate_.string(), "-CAkey",
                                  key_.string(), "-set_serial", std::to_string(random() | 1u), "-out",
                                  issued.certificate.string(), "-days", "7", "-copy_extensions", "copy"});
  if (!signed_ok) return signed_ok.take_error();
  return issued;
}

namespace {

struct SharedAuthority {
  std::filesystem::path folder;
  // Empty until creation has been tried; afterwards it holds the authority or the error.
  std::optional<Result<TestCertificateAuthority>> authority;

  ~SharedAuthority() {
    std::error_code ignored;
    // The folder is empty if none was made, and the error code keeps a failed removal from
    // throwing in a destructor.
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

} // namespace

// The mutex makes simultaneous first callers wait for one creation. The pointer refers to static
// storage, so it stays valid until the program exits.
Result<const TestCertificateAuthority*> shared_test_authority() {
  static SharedAuthority shared;
  static std::mutex lock;
  std::lock_guard held(lock);
  // A failed creation is remembered and reported again, while a failed mkdtemp() leaves this
  // unset, so the next call retries.
  if (!shared.authority) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pivra-test-ca-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return Error{"could not make a folder for the test certificates"};
    // Set before creating, so the folder is removed at exit even when openssl fails. mkdtemp() has
    // replaced the X's in `pattern` with the real name.
    shared.folder = pattern;
    shared.authority = TestCertificateAuthority::create(shared.folder);
  }
  if (!*shared.authority) return shared.authority->error();
  return &shared.authority->value();
}

} // namespace pivra::test
