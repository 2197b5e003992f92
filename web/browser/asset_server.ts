// Serves the embedded map exactly as the application does: the bytes and headers come from
// pivra_asset_dump, which writes what serve_asset answers for every key.
import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";

export interface ManifestEntry {
  key: string;
  content_type: string;
  content_security_policy: string | null;
}

export interface AssetServer {
  origin: string;
  manifest: ManifestEntry[];
  body(key: string): Buffer;
  requests: string[];
  close(): Promise<void>;
}

export function asset_dir(): string {
  const dir = process.env.PIVRA_ASSET_DIR;
  if (!dir) throw new Error("PIVRA_ASSET_DIR is not set: run scripts/test-web.sh, which dumps the embedded map first");
  return dir;
}

// The same candidates the application tries: the path, with ".html", with "/index.html", then
// the island page.
function resolve_key(keys: Set<string>, path: string): string | null {
  let p = path.endsWith("/") ? path.slice(0, -1) : path;
  try {
    p = decodeURIComponent(p);
  } catch {
    // left as it is; it will match nothing and fall back
  }
  p = p === "" ? "index.html" : p.replace(/^\//, "");
  for (const candidate of [p, `${p}.html`, `${p}/index.html`, "index.html"]) {
    if (keys.has(`/${candidate}`)) return `/${candidate}`;
  }
  return null;
}

export async function start_asset_server(dir = asset_dir()): Promise<AssetServer> {
  const manifest: ManifestEntry[] = JSON.parse(readFileSync(join(dir, "manifest.json"), "utf8"));
  const by_key = new Map(manifest.map((entry) => [entry.key, entry]));
  const keys = new Set(by_key.keys());
  const body = (key: string) => readFileSync(join(dir, "files", key));
  const requests: string[] = [];
  const server: Server = createServer((request, response) => {
    const path = new URL(request.url ?? "/", "http://localhost").pathname;
    requests.push(path);
    const key = resolve_key(keys, path);
    if (!key) {
      response.writeHead(404).end();
      return;
    }
    const entry = by_key.get(key)!;
    const headers: Record<string, string> = { "Content-Type": entry.content_type, "Cache-Control": "no-store" };
    if (entry.content_security_policy) headers["Content-Security-Policy"] = entry.content_security_policy;
    response.writeHead(200, headers).end(body(key));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    manifest,
    body,
    requests,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
