// Ready-to-copy ways of talking to the island, and what each looks like there.

// What preview_recipe shows on the island for a recipe (its id is the recipe's).
export interface RecipePreview {
  title: string;
  subtitle?: string;
  icon?: string;
  template?: "status" | "progress" | "countdown" | "level" | "alert";
  state?: "active" | "success" | "warning" | "error" | "info";
  priority?: "low" | "normal" | "high" | "urgent";
  progress?: number;
  ends_in_secs?: number;
}

export interface Recipe {
  id: string;
  title: string;
  when: string;
  language: string;
  snippet: string;
  preview: RecipePreview;
}

// A reserved example domain: the uptime recipe never names a real site.
const EXAMPLE_SITE = "example.com";

const lines = (...all: string[]) => all.join("\n");

export const RECIPES: readonly Recipe[] = [
  {
    id: "run",
    title: "Tell me when a long command finishes",
    when: "Builds, tests, installs, git clones: start it, switch away, and the island tells you how it went.",
    language: "bash",
    snippet: lines(
      "pivra run -- npm run build",
      'pivra run -t "Rust tests" -- cargo test',
      'pivra run -t "Docker image" -- docker build -t myapp .',
    ),
    preview: { title: "Rust tests", subtitle: "Finished in 2m 14s", icon: "builtin:terminal", state: "success" },
  },
  {
    id: "every-command",
    title: "Every slow command, automatically",
    when: "Any command that takes 10 seconds or more shows its result, without typing pivra first. In zsh, use ~/.zshrc and pivra hook zsh.",
    language: "bash",
    snippet: lines(
      "# Run once; new terminals pick it up.",
      `echo 'eval "$(pivra hook bash)"' >> ~/.bashrc`,
    ),
    preview: { title: "npm install", subtitle: "Finished in 48s", icon: "builtin:terminal", state: "success" },
  },
  {
    id: "claude",
    title: "Claude Code on the island",
    when: "See what each Claude Code session is doing, and answer its permission questions without switching windows.",
    language: "bash",
    snippet: "pivra agents install",
    preview: {
      title: "my-app: Claude asks",
      subtitle: "Run npm test",
      icon: "builtin:bot",
      state: "warning",
      template: "alert",
    },
  },
  {
    id: "ci",
    title: "Watch a pull request's checks",
    when: "Push, then let the island tell you when CI passes or fails. Needs the GitHub CLI (gh).",
    language: "bash",
    snippet: 'pivra run -t "PR checks" -- gh pr checks --watch',
    preview: { title: "PR checks", subtitle: "Failed with exit code 1 after 6m 03s", icon: "builtin:git", state: "error" },
  },
  {
    id: "loop",
    title: "Progress from your own script",
    when: "A loop over files, photos or records shows a progress bar you can glance at.",
    language: "bash",
    snippet: lines(
      "files=(photos/*.jpg)",
      "i=0",
      'for f in "${files[@]}"; do',
      "  i=$((i + 1))",
      '  pivra push "Resizing photos" --id photos -p "$((100 * i / ${#files[@]}))%" -s "${f##*/}" >/dev/null',
      '  # ... your work on "$f" here ...',
      "done",
      'pivra done photos -s "${#files[@]} photos resized"',
    ),
    preview: { title: "Resizing photos", subtitle: "IMG_2041.jpg", icon: "builtin:sparkles", template: "progress", progress: 0.62 },
  },
  {
    id: "uptime",
    title: "Warn me when a website goes down",
    when: "Leave it running in a terminal: a red card appears while the site doesn't answer, and goes when it's back.",
    language: "bash",
    snippet: lines(
      "while true; do",
      `  if curl -fsS --max-time 10 -o /dev/null https://${EXAMPLE_SITE}; then`,
      "    pivra rm site-down 2>/dev/null",
      "  else",
      `    pivra push "${EXAMPLE_SITE} is down" --id site-down --state error -i builtin:alert --priority high >/dev/null`,
      "  fi",
      "  sleep 60",
      "done",
    ),
    preview: {
      title: `${EXAMPLE_SITE} is down`,
      subtitle: "No answer for 2 minutes",
      icon: "builtin:alert",
      state: "error",
      priority: "high",
    },
  },
  {
    id: "timer",
    title: "A quick timer",
    when: "Tea, a meeting in 10 minutes, a break: a countdown on the island that turns into an alert.",
    language: "bash",
    snippet: 'pivra timer 10m "Stand-up"',
    preview: { title: "Stand-up", subtitle: "Timer", icon: "builtin:timer", template: "countdown", ends_in_secs: 600 },
  },
  {
    id: "python",
    title: "Python: training, scraping, data jobs",
    when: "Any script can run the pivra command; a loop shows its progress and ends with done.",
    language: "Python",
    snippet: lines(
      "import subprocess",
      "",
      "def island(*args):",
      '    subprocess.run(["pivra", *args], capture_output=True)',
      "",
      "for epoch in range(10):",
      "    train_one_epoch()",
      '    island("push", "Training model", "--id", "training", "--source", "training",',
      '           "-p", f"{10 * (epoch + 1)}%", "-s", f"Epoch {epoch + 1}/10")',
      'island("done", "training", "-s", "Model trained")',
    ),
    preview: { title: "Training model", subtitle: "Epoch 4/10", icon: "builtin:sparkles", template: "progress", progress: 0.4 },
  },
  {
    id: "node",
    title: "Node, Bun or Deno: build and deploy scripts",
    when: "Run the pivra command from any script; done shows success, done --error a failure.",
    language: "JavaScript",
    snippet: lines(
      'import { execFileSync } from "node:child_process";',
      "",
      'const island = (...args) => execFileSync("pivra", args, { stdio: "ignore" });',
      'island("push", "Deploying to staging", "--id", "deploy", "--source", "deploy", "-p", "0%");',
      "await upload();",
      'island("update", "deploy", "-p", "80%", "-s", "Restarting the server");',
      "await restart();",
      'island("done", "deploy", "-s", "Deployed");',
    ),
    preview: {
      title: "Deploying to staging",
      subtitle: "Restarting the server",
      icon: "builtin:rocket",
      template: "progress",
      progress: 0.8,
    },
  },
];

export interface QuickStartSnippet {
  name: string;
  snippet: string;
}

// A text as one word for the shell, whatever it holds.
export function shell_quoted(text: string): string {
  return `'${text.replace(/'/g, `'\\''`)}'`;
}

// The first steps, with the running API's port and the file holding its token (api.json in the
// data folder) written in where a snippet needs them.
export function QUICK_START_SNIPPETS(port: number, info_file: string): QuickStartSnippet[] {
  return [
    { name: "CLI", snippet: 'pivra push "Deploying" --progress 40% --icon builtin:rocket' },
    { name: "Run & track a command", snippet: "pivra run -- npm test" },
    {
      name: "curl",
      snippet: lines(
        `token=$(sed -n 's/.*"token": *"\\([^"]*\\)".*/\\1/p' ${shell_quoted(info_file)})`,
        `curl -X POST http://127.0.0.1:${port}/v1/activities \\`,
        '  -H "Authorization: Bearer $token" -H "Content-Type: application/json" \\',
        "  -d '{\"title\":\"Backup finished\",\"state\":\"success\",\"ttl\":10}'",
      ),
    },
  ];
}
