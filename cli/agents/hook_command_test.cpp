#include "cli/agents/hook_command.h"

#include <gtest/gtest.h>

#include "core/testing/temp_folder.h"

namespace pivra::cli {
namespace {

struct Outcome {
  bool ok;
  std::string out;
  std::string error;
};

Outcome run_hook(const std::string& shell, const std::string& threshold = "10s") {
  Hook args;
  args.shell = shell;
  args.threshold = threshold;
  std::FILE* out = std::tmpfile();
  auto result = cli_hook(args, out);
  Outcome r{result.ok(), read_test_stream(out), result.ok() ? "" : result.error().message};
  std::fclose(out);
  return r;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(PowerShellHook, ScriptShape) {
  const Outcome run = run_hook("powershell");
  ASSERT_TRUE(run.ok);
  const auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0], "# Pivra: show long-running commands on the island (threshold 10s)");
  EXPECT_EQ(lines[3], "    $global:__PivraThreshold = 10");
  EXPECT_EQ(lines[14], "                if ($cmd.Length -gt 60) { $cmd = $cmd.Substring(0, 59) + [char]0x2026 }");
  EXPECT_EQ(lines[17],
            "                $took = if ($secs -ge 60) { '{0}m {1:00}s' -f [int][Math]::Floor($secs / 60), "
            "[int]($secs % 60) } else { '{0}s' -f [int]$secs }");
  EXPECT_EQ(lines[18],
            "                pivra push $cmd --source terminal --icon builtin:terminal --state $state -s \"$verb in "
            "$took\" --ttl 15s *> $null");
  EXPECT_EQ(lines[21], "        & $global:__PivraPrompt");
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  EXPECT_EQ(run.out.find('\t'), std::string::npos);
  // Indents are multiples of four spaces.
  for (const auto& line : lines) EXPECT_EQ(line.find_first_not_of(' ') % 4, 0u) << line;
  EXPECT_EQ(run_hook("PWSH").out, run.out);
  EXPECT_EQ(run_hook("PowerShell").out, run.out);
}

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

TEST(PowerShellHook, RefusedShellsAndThresholds) {
  const Outcome bash = run_hook("Bash");
  EXPECT_FALSE(bash.ok);
  EXPECT_EQ(bash.error, "unsupported shell 'bash' (supported: powershell)");
  EXPECT_EQ(bash.out, "");
  EXPECT_EQ(run_hook(" powershell").error, "unsupported shell ' powershell' (supported: powershell)");
  EXPECT_EQ(run_hook("\xC3\x89LAN").error, "unsupported shell '\xC3\x89lan' (supported: powershell)");

  // The threshold is read before the shell is judged.
  const Outcome soon = run_hook("bash", "soon");
  EXPECT_FALSE(soon.ok);
  EXPECT_EQ(soon.error, run_hook("powershell", "soon").error);
  EXPECT_EQ(soon.error.find("unsupported shell"), std::string::npos);
  EXPECT_EQ(soon.out, "");
}

} // namespace
} // namespace pivra::cli
