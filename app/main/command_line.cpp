/*
 * Sorts the arguments into one start mode and leaves acting on it to the caller. The order of the
 * checks in start_mode is the precedence. It shares is_switch with first_unknown_switch, so both
 * agree on what counts as unknown.
 */
#include "app/main/command_line.h"

#include <algorithm>
#include <array>

namespace pivra {
namespace {

// "--appbar-guard" is absent because start_mode handles it before using this list, which makes it
// unknown in any later position. Keep the size equal to the number of entries: a spare element
// would be an empty view and make "" a valid switch.
constexpr std::array<std::string_view, 8> kSwitches{"--help",         "-h",          "--version", "-V",
                                                    "--register-cli", "--unregister-cli", "--installed", "--uninstalling"};

bool is_switch(std::string_view arg) { return std::find(kSwitches.begin(), kSwitches.end(), arg) != kSwitches.end(); }

} // namespace

// An empty argument is unknown too and is returned as "", the same result as finding none;
// start_mode tells the two apart.
std::string first_unknown_switch(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (!is_switch(arg)) return arg;
  }
  return {};
}

StartMode start_mode(const std::vector<std::string>& args) {
  if (!args.empty() && args.front() == "--appbar-guard") return StartMode::appbar_guard;
  auto has = [&args](const char* flag) { return std::find(args.begin(), args.end(), flag) != args.end(); };
  if (has("--help") || has("-h")) return StartMode::help;
  if (has("--version") || has("-V")) return StartMode::version;
  // Runs before the job switches so that "--installed --bogus" starts no job, but after help and
  // version, which still answer beside a mistyped switch.
  if (std::any_of(args.begin(), args.end(), [](const std::string& arg) { return !is_switch(arg); })) {
    return StartMode::unknown;
  }
  if (has("--register-cli")) return StartMode::register_cli;
  if (has("--unregister-cli")) return StartMode::unregister_cli;
  if (has("--installed")) return StartMode::installed;
  if (has("--uninstalling")) return StartMode::uninstalling;
  // Reached only with no arguments, since every known switch has returned above.
  return StartMode::normal;
}

std::string_view help_text() {
  return "Usage: pivra_app [--register-cli | --unregister-cli | --version | --help]\n"
         "\n"
         "Pivra - the dynamic island any app can talk to. Without a switch it starts\n"
         "(a second start hands over to the one already running).\n"
         "\n"
         "  --register-cli    put the command-line tool pivra on your PATH, then end\n"
         "  --unregister-cli  take it off your PATH again, then end\n"
         "  --installed       (run by make install) point pivra on your PATH and the\n"
         "                    start at login, where on, to this copy, then end\n"
         "  --uninstalling    (run by make uninstall) take them away where they are\n"
         "                    this copy's, then end\n"
         "  -V, --version     print the version, then end\n"
         "  -h, --help        print this help, then end\n";
}

} // namespace pivra
