import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { QUICK_START_SNIPPETS, RECIPES, shell_quoted } from "./recipes";

const API_JSON = "/home/me/.config/Pivra/api.json";

// Started programs may be slow to start on a busy machine.
const PROGRAMS_MS = 60_000;

describe("QUICK_START_SNIPPETS", () => {
  it("writes the running API's port and its api.json into the curl example", () => {
    expect(QUICK_START_SNIPPETS(51234, API_JSON)).toEqual([
      { name: "CLI", snippet: `pivra push "Deploying" --progress 40% --icon builtin:rocket` },
      { name: "Run & track a command", snippet: `pivra run -- npm test` },
      {
        name: "curl",
        snippet: String.raw`token=$(sed -n 's/.*"token": *"\([^"]*\)".*/\1/p' '/home/me/.config/Pivra/api.json')
curl -X POST http://127.0.0.1:51234/v1/activities \
  -H "Authorization: Bearer $token" -H "Content-Type: application/json" \
  -d '{"title":"Backup finished","state":"success","ttl":10}'`,
      },
    ]);
  });

  it("the curl example posts with the token of api.json, wherever that file is", async () => {
    // api.json as the application writes it, in a folder whose name needs quoting.
    const folder = mkdtempSync(join(tmpdir(), "pivra it's here "));
    const info_file = join(folder, "api.json");
    writeFileSync(info_file, JSON.stringify({ port: 1, token: "t0k3n", pid: 7, version: "0.5.2" }, null, 2));
    const received: { authorization?: string; body: string }[] = [];
    const server = createServer((request, response) => {
      let body = "";
      request.on("data", (chunk) => (body += chunk));
      request.on("end", () => {
        received.push({ authorization: request.headers.authorization, body });
        response.writeHead(201, { "content-type": "application/json" }).end("{}");
      });
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    try {
      const { port } = server.address() as AddressInfo;
      const curl = QUICK_START_SNIPPETS(port, info_file)[2].snippet;
      // Not spawnSync: the server answers on this same thread.
      const status = await new Promise<number | null>((resolve) => spawn("bash", ["-c", curl], { stdio: "ignore" }).on("close", resolve));
      expect(status).toBe(0);
      expect(received).toEqual([
        { authorization: "Bearer t0k3n", body: '{"title":"Backup finished","state":"success","ttl":10}' },
      ]);
    } finally {
      server.close();
      rmSync(folder, { recursive: true, force: true });
    }
  }, PROGRAMS_MS);
});

describe("shell_quoted", () => {
  it("gives one word for the shell, quotes included", () => {
    const texts = ["plain", "it's", "'", "", "$HOME `x` \\ \"q\""];
    const echoed = spawnSync("bash", ["-c", `printf '<%s>' ${texts.map(shell_quoted).join(" ")}`], { encoding: "utf8" });
    expect(echoed.stdout).toBe(texts.map((text) => `<${text}>`).join(""));
  }, PROGRAMS_MS);
});

// Every snippet is meant to be pasted as it is: each must at least be read by its language.
describe("the snippets read as their language", () => {
  const checks: Record<string, (file: string) => string[]> = {
    bash: (file) => ["bash", "-n", file],
    Python: (file) => ["python3", "-c", "import ast, sys; ast.parse(open(sys.argv[1]).read())", file],
    JavaScript: (file) => ["node", "--check", file],
  };
  it.each(RECIPES.map((r) => [r.id, r] as const))("%s", (_, recipe) => {
    const check = checks[recipe.language];
    expect(check, recipe.language).toBeDefined();
    const folder = mkdtempSync(join(tmpdir(), "pivra-snippet-"));
    try {
      const file = join(folder, recipe.language === "JavaScript" ? "snippet.mjs" : "snippet");
      writeFileSync(file, recipe.snippet + "\n");
      const [program, ...args] = check(file);
      const run = spawnSync(program, args, { encoding: "utf8" });
      expect(run.status, run.stderr).toBe(0);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }, PROGRAMS_MS);
});

describe("RECIPES", () => {
  it("lists the recipes in order with their texts and snippets", () => {
    expect(RECIPES.map(({ id, title, language, snippet }) => ({ id, title, language, snippet }))).toEqual([
      {
        id: "run",
        title: "Tell me when a long command finishes",
        language: "bash",
        snippet: `pivra run -- npm run build
pivra run -t "Rust tests" -- cargo test
pivra run -t "Docker image" -- docker build -t myapp .`,
      },
      {
        id: "every-command",
        title: "Every slow command, automatically",
        language: "bash",
        snippet: `# Run once; new terminals pick it up.
echo 'eval "$(pivra hook bash)"' >> ~/.bashrc`,
      },
      { id: "claude", title: "Claude Code on the island", language: "bash", snippet: "pivra agents install" },
      {
        id: "ci",
        title: "Watch a pull request's checks",
        language: "bash",
        snippet: `pivra run -t "PR checks" -- gh pr checks --watch`,
      },
      {
        id: "loop",
        title: "Progress from your own script",
        language: "bash",
        snippet: String.raw`files=(photos/*.jpg)
i=0
for f in "$` + String.raw`{files[@]}"; do
  i=$((i + 1))
  pivra push "Resizing photos" --id photos -p "$((100 * i / $` + String.raw`{#files[@]}))%" -s "$` + String.raw`{f##*/}" >/dev/null
  # ... your work on "$f" here ...
done
pivra done photos -s "$` + String.raw`{#files[@]} photos resized"`,
      },
      {
        id: "uptime",
        title: "Warn me when a website goes down",
        language: "bash",
        snippet: `while true; do
  if curl -fsS --max-time 10 -o /dev/null https://example.com; then
    pivra rm site-down 2>/dev/null
  else
    pivra push "example.com is down" --id site-down --state error -i builtin:alert --priority high >/dev/null
  fi
  sleep 60
done`,
      },
      { id: "timer", title: "A quick timer", language: "bash", snippet: `pivra timer 10m "Stand-up"` },
      {
        id: "python",
        title: "Python: training, scraping, data jobs",
        language: "Python",
        snippet: `import subprocess

def island(*args):
    subprocess.run(["pivra", *args], capture_output=True)

for epoch in range(10):
    train_one_epoch()
    island("push", "Training model", "--id", "training", "--source", "training",
           "-p", f"{10 * (epoch + 1)}%", "-s", f"Epoch {epoch + 1}/10")
island("done", "training", "-s", "Model trained")`,
      },
      {
        id: "node",
        title: "Node, Bun or Deno: build and deploy scripts",
        language: "JavaScript",
        snippet: `import { execFileSync } from "node:child_process";

const island = (...args) => execFileSync("pivra", args, { stdio: "ignore" });
island("push", "Deploying to staging", "--id", "deploy", "--source", "deploy", "-p", "0%");
await upload();
island("update", "deploy", "-p", "80%", "-s", "Restarting the server");
await restart();
island("done", "deploy", "-s", "Deployed");`,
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
