import { describe, expect, it } from "vitest";
import { QUICK_START_SNIPPETS, RECIPES } from "./recipes";

describe("QUICK_START_SNIPPETS", () => {
  it("writes the running API's port into the curl example only", () => {
    expect(QUICK_START_SNIPPETS(51234)).toEqual([
      { name: "CLI", snippet: `pivra push "Deploying" --progress 40% --icon builtin:rocket` },
      { name: "Run & track a command", snippet: `pivra run -- npm test` },
      {
        name: "PowerShell",
        snippet: String.raw`$api = Get-Content "$env:APPDATA\Pivra\api.json" | ConvertFrom-Json
Invoke-RestMethod -Method Post -Uri "http://127.0.0.1:$($api.port)/v1/activities" ` + "`" + `
  -Headers @{ Authorization = "Bearer $($api.token)" } -ContentType "application/json" ` + "`" + `
  -Body '{"title":"Backup finished","state":"success","ttl":10}'`,
      },
      {
        name: "curl",
        snippet: String.raw`curl -X POST http://127.0.0.1:51234/v1/activities \
  -H "Authorization: Bearer $PIVRA_TOKEN" -H "Content-Type: application/json" \
  -d '{"title":"Build","template":"progress","progress":0.4}'`,
      },
    ]);
  });
});

describe("RECIPES", () => {
  it("lists the recipes in order with their texts and snippets", () => {
    expect(RECIPES.map(({ id, title, language, snippet }) => ({ id, title, language, snippet }))).toEqual([
      {
        id: "run",
        title: "Tell me when a long command finishes",
        language: "PowerShell",
        snippet: `pivra run -- npm run build
pivra run -t "Rust tests" -- cargo test
pivra run -t "Docker image" -- docker build -t myapp .`,
      },
      {
        id: "every-command",
        title: "Every slow command, automatically",
        language: "PowerShell",
        snippet: `# Run once; new PowerShell windows pick it up.
Add-Content $PROFILE 'pivra hook powershell | Out-String | Invoke-Expression'`,
      },
      { id: "claude", title: "Claude Code on the island", language: "PowerShell", snippet: "pivra agents install" },
      {
        id: "ci",
        title: "Watch a pull request's checks",
        language: "PowerShell",
        snippet: `pivra run -t "PR checks" -- gh pr checks --watch`,
      },
      {
        id: "loop",
        title: "Progress from your own script",
        language: "PowerShell",
        snippet: String.raw`$files = Get-ChildItem .\photos\*.jpg
$i = 0
foreach ($f in $files) {
  $i++
  pivra push "Resizing photos" --id photos -p "$([int](100 * $i / $files.Count))%" -s $f.Name | Out-Null
  # ... your work on $f here ...
}
pivra done photos -s "$($files.Count) photos resized"`,
      },
      {
        id: "uptime",
        title: "Warn me when a website goes down",
        language: "PowerShell",
        snippet: `while ($true) {
  try {
    Invoke-WebRequest https://example.com -UseBasicParsing -TimeoutSec 10 | Out-Null
    pivra rm site-down 2>$null
  } catch {
    pivra push "example.com is down" --id site-down --state error -i builtin:alert --priority high
  }
  Start-Sleep 60
}`,
      },
      { id: "timer", title: "A quick timer", language: "PowerShell", snippet: `pivra timer 10m "Stand-up"` },
      {
        id: "python",
        title: "Python: training, scraping, data jobs",
        language: "Python",
        snippet: `import pivra

island = pivra.connect(source="training")
with island.track("Training model") as job:
    for epoch in range(10):
        train_one_epoch()
        job.progress((epoch + 1) / 10, f"Epoch {epoch + 1}/10")`,
      },
      {
        id: "node",
        title: "Node, Bun or Deno: build and deploy scripts",
        language: "JavaScript",
        snippet: `import { Pivra } from "@pivra/sdk";

const island = await Pivra.connect({ source: "deploy" });
await island.track("Deploying to staging", async (job) => {
  await upload();
  job.progress(0.8, "Restarting the server");
  await restart();
});`,
      },
    ]);
  });

  it("previews each recipe with its own card", () => {
    expect(Object.fromEntries(RECIPES.map((r) => [r.id, r.preview]))).toEqual({
      run: { title: "Rust tests", subtitle: "Finished in 2m 14s", icon: "builtin:terminal", state: "success" },
      "every-command": { title: "npm install", subtitle: "Finished in 48s", icon: "builtin:terminal", state: "success" },
      claude: { title: "my-app: Claude asks", subtitle: "Run npm test", icon: "builtin:bot", state: "warning", template: "alert" },
      ci: { title: "PR checks", subtitle: "Failed with exit code 1 after 6m 03s", icon: "builtin:git", state: "error" },
      loop: { title: "Resizing photos", subtitle: "IMG_2041.jpg", icon: "builtin:sparkles", template: "progress", progress: 0.62 },
      uptime: {
        title: "example.com is down",
        subtitle: "No answer for 2 minutes",
        icon: "builtin:alert",
        state: "error",
        priority: "high",
      },
      timer: { title: "Stand-up", subtitle: "Timer", icon: "builtin:timer", template: "countdown", ends_in_secs: 600 },
      python: { title: "Training model", subtitle: "Epoch 4/10", icon: "builtin:sparkles", template: "progress", progress: 0.4 },
      node: {
        title: "Deploying to staging",
        subtitle: "Restarting the server",
        icon: "builtin:rocket",
        template: "progress",
        progress: 0.8,
      },
    });
  });
});
