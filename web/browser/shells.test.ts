import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { start_asset_server, type AssetServer } from "./asset_server";
import { open_browser, type Browser } from "./chromium";

let server: AssetServer;
let browser: Browser;

beforeAll(async () => {
  server = await start_asset_server();
  browser = await open_browser();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

interface ShellElement {
  tag: string;
  attributes: Record<string, string>;
  text: string;
  children: number;
}

interface ShellStructure {
  doctype: string | null;
  lang: string | null;
  head: ShellElement[];
  body: ShellElement[];
  body_text: string;
}

// Parsed by chromium's own HTML parser, from the bytes the application serves.
async function parse_shell(html: string): Promise<ShellStructure> {
  const page = await browser.context.newPage();
  try {
    return await page.evaluate((source) => {
      const doc = new DOMParser().parseFromString(source, "text/html");
      const describe = (e: Element) => ({
        tag: e.tagName.toLowerCase(),
        attributes: Object.fromEntries([...e.attributes].map((a) => [a.name, a.value])),
        text: e.textContent ?? "",
        children: e.childNodes.length,
      });
      return {
        doctype: doc.doctype?.name ?? null,
        lang: doc.documentElement.getAttribute("lang"),
        head: [...doc.head.children].map(describe),
        body: [...doc.body.children].map(describe),
        body_text: [...doc.body.childNodes]
          .filter((n) => n.nodeType === Node.TEXT_NODE)
          .map((n) => n.textContent)
          .join("")
          .trim(),
      };
    }, html);
  } finally {
    await page.close();
  }
}

// Static imports of a built module: `import ... from "./x.js"` and `import "./x.js"`.
function static_imports(source: string): string[] {
  const found = new Set<string>();
  for (const match of source.matchAll(/(?:\bfrom\s*|\bimport\s*)["'](\.\/[^"']+)["']/g)) found.add(match[1]);
  return [...found];
}

function module_graph(entry_key: string): Set<string> {
  const seen = new Set<string>();
  const visit = (key: string) => {
    for (const relative of static_imports(server.body(key).toString("utf8"))) {
      const imported = new URL(relative, `http://x${key}`).pathname;
      if (seen.has(imported)) continue;
      seen.add(imported);
      visit(imported);
    }
  };
  visit(entry_key);
  return seen;
}

const SHELLS = [
  { key: "/index.html", title: "Pivra Island" },
  { key: "/settings.html", title: "Pivra Settings" },
  { key: "/tray.html", title: "Pivra" },
  { key: "/draw.html", title: "Pivra Draw" },
];

describe("page shells", () => {
  it.each(SHELLS)("$key has the shell structure", async ({ key, title }) => {
    const shell = await parse_shell(server.body(key).toString("utf8"));
    expect(shell.doctype).toBe("html");
    expect(shell.lang).toBe("en");

    const [charset, viewport, title_element, script, ...links] = shell.head;
    expect(charset).toMatchObject({ tag: "meta", attributes: { charset: "UTF-8" } });
    expect(viewport).toMatchObject({
      tag: "meta",
      attributes: { name: "viewport", content: "width=device-width, initial-scale=1.0" },
    });
    expect(title_element).toMatchObject({ tag: "title", text: title });
    expect(script.tag).toBe("script");
    expect(script.attributes).toEqual({ type: "module", crossorigin: "", src: expect.stringMatching(/^\/assets\/[^/]+\.js$/) });
    expect(script.text).toBe("");

    // Preloads first, then style sheets, nothing else.
    const rels = links.map((l) => l.tag === "link" && l.attributes.rel);
    const first_sheet = rels.indexOf("stylesheet");
    expect(first_sheet).toBeGreaterThanOrEqual(0);
    expect(rels.slice(0, first_sheet).every((r) => r === "modulepreload")).toBe(true);
    expect(rels.slice(first_sheet).every((r) => r === "stylesheet")).toBe(true);
    for (const link of links) {
      expect(Object.keys(link.attributes).sort()).toEqual(["crossorigin", "href", "rel"]);
      expect(link.attributes.crossorigin).toBe("");
    }

    // The page's module graph is exactly what the shell preloads.
    const preloads = links.filter((l) => l.attributes.rel === "modulepreload").map((l) => l.attributes.href);
    expect(new Set(preloads).size).toBe(preloads.length);
    expect(new Set(preloads)).toEqual(module_graph(script.attributes.src));

    const keys = new Map(server.manifest.map((e) => [e.key, e]));
    for (const sheet of links.filter((l) => l.attributes.rel === "stylesheet")) {
      expect(keys.get(sheet.attributes.href)?.content_type).toBe("text/css; charset=utf-8");
    }
    for (const preload of preloads) expect(keys.get(preload)?.content_type).toBe("text/javascript; charset=utf-8");

    expect(shell.body).toEqual([{ tag: "div", attributes: { id: "root" }, text: "", children: 0 }]);
    expect(shell.body_text).toBe("");
  });

  it("no shell carries inline script, inline style or a policy of its own", async () => {
    for (const { key } of SHELLS) {
      const html = server.body(key).toString("utf8");
      expect(html).not.toMatch(/<script(?![^>]*\bsrc=)[^>]*>/i);
      expect(html).not.toMatch(/<style/i);
      expect(html).not.toMatch(/\sstyle=/i);
      expect(html).not.toMatch(/http-equiv/i);
    }
  });

  it("the drawing overlay shares no style sheet; the runtime's sheet goes to the three other pages", async () => {
    const sheets = async (key: string) =>
      (await parse_shell(server.body(key).toString("utf8"))).head
        .filter((e) => e.attributes.rel === "stylesheet")
        .map((e) => e.attributes.href);
    const island = await sheets("/index.html");
    const settings = await sheets("/settings.html");
    const tray = await sheets("/tray.html");
    const draw = await sheets("/draw.html");
    expect(draw).toHaveLength(1);
    for (const other of [island, settings, tray]) expect(other).not.toContain(draw[0]);
    const shared_by_three = island.filter((s) => settings.includes(s) && tray.includes(s));
    expect(shared_by_three).toHaveLength(1);
    const glass = settings.filter((s) => tray.includes(s) && !island.includes(s));
    expect(glass).toHaveLength(1);
  });

  it("every script file is one the policy names by hash", () => {
    const policy = server.manifest.find((e) => e.key === "/index.html")!.content_security_policy!;
    const scripts = server.manifest.filter((e) => e.key.endsWith(".js"));
    const hashes = policy.match(/'sha256-[A-Za-z0-9+/]{43}='/g) ?? [];
    expect(hashes).toHaveLength(scripts.length);
    for (const entry of server.manifest) {
      if (!entry.key.endsWith(".html")) expect(entry.content_security_policy).toBeNull();
      else expect(entry.content_security_policy).toBe(policy);
    }
  });
});
