/*
 * Runs `cli_hook` against a temporary stream and checks the script it prints, or the refusal it
 * returns, for PowerShell, bash and zsh. `run_hook` captures one call as a status, the printed
 * text and the error message, and `lines_of` splits that text so that tests can check lines by
 * index. The PowerShell tests fix the script's shape and how a threshold becomes whole seconds.
 * The later tests compare the three scripts with each other and check what is refused.
 */
#include "cli/agents/hook_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/testing/temp_folder.h"

namespace pivra::cli {
namespace {

struct HookOutcome {
  bool ok;
  std::string out;
  std::string error;
};

// The stream is read inside the initializer, before `fclose` discards the temporary file. `error`
// stays empty on success, because only a failed result has an error to read.
HookOutcome run_hook(const std::string& shell, const std::string& threshold = "10s") {
  Hook args;
  args.shell = shell;
  args.threshold = threshold;
  std::FILE* out = std::tmpfile();
  auto result = cli_hook(args, out);
  HookOutcome r{result.ok(), read_test_stream(out), result.ok() ? "" : result.error().message};
  std::fclose(out);
  return r;
}

// Only text ended by a newline counts as a line: "a\nb" gives just "a", an empty line is kept as
// "", and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(PowerShellHook, ScriptShape) {
  const HookOutcome run = run_hook("powershell");
  ASSERT_TRUE(run.ok);
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], "# Pivra: show long-running commands on the island (threshold 10s)");
  EXPECT_EQ(lines[3], "    $global:__PivraThreshold = 10");
  // A command of 60 characters stays whole; one of 61 becomes 59 plus the ellipsis, so a title
  // never exceeds 60.
  EXPECT_EQ(lines[14], "                if ($cmd.Length -gt 60) { $cmd = $cmd.Substring(0, 59) + [char]0x2026 }");
  // `[int]` rounds in PowerShell, so the minutes need `Floor`: 90 seconds is 1.5 minutes, which
  // would round to 2. With it, 125 seconds reads "2m 05s".
  EXPECT_EQ(lines[17],
            "                $took = if ($secs -ge 60) { '{0}m {1:00}s' -f [int][Math]::Floor($secs / 60), "
            "[int]($secs % 60) } else { '{0}s' -f [int]$secs }");
  // This program by its path; the card stays until dismissed.
  EXPECT_EQ(lines[18], "                & '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                           "' push $cmd --source terminal --icon builtin:terminal --state $state -s \"$verb in "
                           "$took\" *> $null");
  EXPECT_EQ(lines[21], "        & $global:__PivraPrompt");
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  // The indent check below counts spaces only, so tabs are ruled out first. A blank line fails
  // that check too: `find_first_not_of` returns `npos`, and `npos % 4` is 3.
  EXPECT_EQ(run.out.find('\t'), std::string::npos);
  // Indents are multiples of four spaces.
  for (const auto& line : lines) EXPECT_EQ(line.find_first_not_of(' ') % 4, 0u) << line;
  EXPECT_EQ(run_hook("PWSH").out, run.out);
  EXPECT_EQ(run_hook("PowerShell").out, run.out);
}

// Fractions are dropped, so "1.9" gives 1, but the result never falls below one second: "500ms"
// and "0" both give 1. A number without a unit counts as seconds.
TEST(PowerShellHook, Thresholds) {
  const std::pair<const char*, const char*> cases[] = {
      {"90s", "90"}, {"2m", "120"}, {"1.9", "1"}, {"500ms", "1"}, {"0", "1"},
  };
  for (const auto& [threshold, seconds] : cases) {
    const auto lines = lines_of(run_hook("powershell", threshold).out);
    ASSERT_EQ(lines.size(), 24u) << threshold;
    EXPECT_EQ(lines[0], std::string("# Pivra: show long-running commands on the island (threshold ") + seconds + "s)");
    EXPECT_EQ(lines[3], std::string("    $global:__PivraThreshold = ") + seconds);
  }
}

TEST(PromptHooks, EachShellItsOwnScriptWithTheThreshold) {
  const struct {
    const char* shell;
    const char* shouted;  // the same name in capitals
    const char* marker;   // a line only that shell's script has
  } shells[] = {
      {"bash", "BASH", "        trap '__pivra_debug \"$_\"'\"${__pivra_user_debug:+$'\\n'$__pivra_user_debug}\" DEBUG"},
      {"zsh", "ZSH", "    precmd_functions=(__pivra_precmd \"${precmd_functions[@]}\")"},
      {"powershell", "POWERSHELL", "    function global:prompt {"},
  };
  // Markers are compared as whole lines, indentation included, so changing a marked line in a
  // script means changing its marker here. Each script must hold its own marker and neither of the
  // other two.
  for (const auto& shell : shells) {
    SCOPED_TRACE(shell.shell);
    const HookOutcome run = run_hook(shell.shell, "2m");
    ASSERT_TRUE(run.ok) << run.error;
    const auto lines = lines_of(run.out);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], "# Pivra: show long-running commands on the island (threshold 120s)");
    EXPECT_NE(std::find(lines.begin(), lines.end(), shell.marker), lines.end());
    for (const auto& other : shells) {
      // Comparing addresses works because both loops walk the same array by reference.
      if (&other != &shell) {
        EXPECT_EQ(std::find(lines.begin(), lines.end(), other.marker), lines.end()) << other.shell;
      }
    }
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    EXPECT_EQ(run.out.find('\t'), std::string::npos);
    EXPECT_EQ(run_hook(shell.shouted, "2m").out, run.out);
  }
}

// The message repeats the name exactly as given: capitals, a leading space and non-ASCII bytes
// survive, and a space is enough for "bash" to be refused. A refusal prints nothing.
TEST(PromptHooks, RefusedShellsAndThresholds) {
  const HookOutcome fish = run_hook("Fish");
  EXPECT_FALSE(fish.ok);
  EXPECT_EQ(fish.error, "unsupported shell 'Fish' (supported: bash, zsh, powershell)");
  EXPECT_EQ(fish.out, "");
  EXPECT_EQ(run_hook(" bash").error, "unsupported shell ' bash' (supported: bash, zsh, powershell)");
  EXPECT_EQ(run_hook("\xC3\x89LAN").error, "unsupported shell '\xC3\x89LAN' (supported: bash, zsh, powershell)");

  // The threshold is read before the shell is judged.
  const HookOutcome soon = run_hook("fish", "soon");
  // Both arguments are bad here, so getting the same error as a supported shell with this
  // threshold shows which check comes first.
  EXPECT_FALSE(soon.ok);
  EXPECT_EQ(soon.error, run_hook("bash", "soon").error);
  EXPECT_EQ(soon.error.find("unsupported shell"), std::string::npos);
  EXPECT_EQ(soon.out, "");
}

} // namespace
} // namespace pivra::cli
