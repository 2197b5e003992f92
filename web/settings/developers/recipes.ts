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
    language: "PowerShell",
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
    when: "Any PowerShell command that takes 10 seconds or more shows its result, without typing pivra first.",
    language: "PowerShell",
    snippet: lines(
      "# Run once; new PowerShell windows pick it up.",
      "Add-Content $PROFILE 'pivra hook powershell | Out-String | Invoke-Expression'",
    ),
    preview: { title: "npm install", subtitle: "Finished in 48s", icon: "builtin:terminal", state: "success" },
  },
  {
    id: "claude",
    title: "Claude Code on the island",
    when: "See what each Claude Code session is doing, and answer its permission questions without switching windows.",
    language: "PowerShell",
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
    language: "PowerShell",
    snippet: 'pivra run -t "PR checks" -- gh pr checks --watch',
    preview: { title: "PR checks", subtitle: "Failed with exit code 1 after 6m 03s", icon: "builtin:git", state: "error" },
  },
  {
    id: "loop",
    title: "Progress from your own script",
    when: "A loop over files, photos or records shows a progress bar you can glance at.",
    language: "PowerShell",
    snippet: lines(
      "$files = Get-ChildItem .\\photos\\*.jpg",
      "$i = 0",
      "foreach ($f in $files) {",
      "  $i++",
      '  pivra push "Resizing photos" --id photos -p "$([int](100 * $i / $files.Count))%" -s $f.Name | Out-Null',
      "  # ... your work on $f here ...",
      "}",
      'pivra done photos -s "$($files.Count) photos resized"',
    ),
    preview: { title: "Resizing photos", subtitle: "IMG_2041.jpg", icon: "builtin:sparkles", template: "progress", progress: 0.62 },
  },
  {
    id: "uptime",
    title: "Warn me when a website goes down",
    when: "Leave it running in a terminal: a red card appears while the site doesn't answer, and goes when it's back.",
    language: "PowerShell",
    snippet: lines(
      "while ($true) {",
      "  try {",
      `    Invoke-WebRequest https://${EXAMPLE_SITE} -UseBasicParsing -TimeoutSec 10 | Out-Null`,
      "    pivra rm site-down 2>$null",
      "  } catch {",
      `    pivra push "${EXAMPLE_SITE} is down" --id site-down --state error -i builtin:alert --priority high`,
      "  }",
      "  Start-Sleep 60",
      "}",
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
    language: "PowerShell",
    snippet: 'pivra timer 10m "Stand-up"',
    preview: { title: "Stand-up", subtitle: "Timer", icon: "builtin:timer", template: "countdown", ends_in_secs: 600 },
  },
  {
    id: "python",
    title: "Python: training, scraping, data jobs",
    when: "The Python SDK has no dependencies: copy sdk/python/pivra into your project, or pip install it from the repo.",
    language: "Python",
    snippet: lines(
      "import pivra",
      "",
      'island = pivra.connect(source="training")',
      'with island.track("Training model") as job:',
      "    for epoch in range(10):",
      "        train_one_epoch()",
      '        job.progress((epoch + 1) / 10, f"Epoch {epoch + 1}/10")',
    ),
    preview: { title: "Training model", subtitle: "Epoch 4/10", icon: "builtin:sparkles", template: "progress", progress: 0.4 },
  },
  {
    id: "node",
    title: "Node, Bun or Deno: build and deploy scripts",
    when: "The JavaScript SDK works in any script; track() shows success or failure on its own.",
    language: "JavaScript",
    snippet: lines(
      'import { Pivra } from "@pivra/sdk";',
      "",
      'const island = await Pivra.connect({ source: "deploy" });',
      'await island.track("Deploying to staging", async (job) => {',
      "  await upload();",
      '  job.progress(0.8, "Restarting the server");',
      "  await restart();",
      "});",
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

// The first steps, with the running API's port written in where a snippet needs it.
export function QUICK_START_SNIPPETS(port: number): QuickStartSnippet[] {
  return [
    { name: "CLI", snippet: 'pivra push "Deploying" --progress 40% --icon builtin:rocket' },
    { name: "Run & track a command", snippet: "pivra run -- npm test" },
    {
      name: "PowerShell",
      snippet: lines(
        '$api = Get-Content "$env:APPDATA\\Pivra\\api.json" | ConvertFrom-Json',
        'Invoke-RestMethod -Method Post -Uri "http://127.0.0.1:$($api.port)/v1/activities" `',
        '  -Headers @{ Authorization = "Bearer $($api.token)" } -ContentType "application/json" `',
        "  -Body '{\"title\":\"Backup finished\",\"state\":\"success\",\"ttl\":10}'",
      ),
    },
    {
      name: "curl",
      snippet: lines(
        `curl -X POST http://127.0.0.1:${port}/v1/activities \\`,
        '  -H "Authorization: Bearer $PIVRA_TOKEN" -H "Content-Type: application/json" \\',
        "  -d '{\"title\":\"Build\",\"template\":\"progress\",\"progress\":0.4}'",
      ),
    },
  ];
}
