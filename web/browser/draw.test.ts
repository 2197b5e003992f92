// The drawing overlay in chromium under its real policy, with the stub bridge standing in for the
// application: real pointer strokes on the canvas, the copy's PNG and the failure bubble.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { start_asset_server, type AssetServer } from "./asset_server";
import { open_browser, open_page, type Browser, type LoadedPage } from "./chromium";
import type { StubConfig } from "./stub_bridge.js";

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

async function open_draw(replies: StubConfig["replies"] = {}): Promise<LoadedPage> {
  const loaded = await open_page(browser, server.origin + "/draw.html", {
    replies: { draw_ready: { ok: null }, draw_close: { ok: null }, draw_copy: { ok: null }, ...replies },
  });
  await loaded.page.setViewportSize({ width: 400, height: 300 });
  await expect.poll(async () => (await loaded.calls()).some((c) => c.command === "draw_ready")).toBe(true);
  return loaded;
}

// The colour of one device pixel of a PNG data URL, read back in the page.
async function png_pixel(loaded: LoadedPage, url: string, x: number, y: number): Promise<number[]> {
  return loaded.page.evaluate(
    async ([source, px, py]) => {
      const image = new Image();
      image.src = source as string;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const surface = canvas.getContext("2d")!;
      surface.drawImage(image, 0, 0);
      return [...surface.getImageData(px as number, py as number, 1, 1).data, image.width, image.height];
    },
    [url, x, y] as const,
  );
}

async function stroke(loaded: LoadedPage, from: [number, number], to: [number, number]) {
  const mouse = loaded.page.mouse;
  await mouse.move(...from);
  await mouse.down();
  await mouse.move(...to, { steps: 8 });
  await mouse.up();
}

describe("drawing overlay", () => {
  it("draws with the pointer and copies a PNG with the stroke where it was drawn", async () => {
    const loaded = await open_draw();
    await stroke(loaded, [50, 100], [250, 100]);
    await loaded.page.keyboard.press("Control+c");
    await expect.poll(async () => (await loaded.calls()).filter((c) => c.command === "draw_copy").length).toBe(1);
    const png = (await loaded.calls()).find((c) => c.command === "draw_copy")!.args.png as string;
    expect(png.startsWith("data:image/png;base64,")).toBe(true);
    const [r, g, b, a, width, height] = await png_pixel(loaded, png, 150, 100);
    expect([r, g, b, a]).toEqual([255, 59, 48, 255]);
    expect([width, height]).toEqual([400, 300]);
    expect((await png_pixel(loaded, png, 150, 150))[3]).toBe(0);
    await expect.poll(() => loaded.page.getByRole("button", { name: /Copied/ }).count()).toBe(1);

    // Undo takes the stroke back; a right button starts nothing.
    await loaded.page.keyboard.press("Control+z");
    await loaded.page.mouse.move(50, 200);
    await loaded.page.mouse.down({ button: "right" });
    await loaded.page.mouse.move(250, 200, { steps: 4 });
    await loaded.page.mouse.up({ button: "right" });
    await loaded.page.keyboard.press("Control+c");
    await expect.poll(async () => (await loaded.calls()).filter((c) => c.command === "draw_copy").length).toBe(2);
    const second = (await loaded.calls()).filter((c) => c.command === "draw_copy")[1].args.png as string;
    expect((await png_pixel(loaded, second, 150, 100))[3]).toBe(0);
    expect((await png_pixel(loaded, second, 150, 200))[3]).toBe(0);

    await loaded.page.keyboard.press("Escape");
    await expect.poll(async () => (await loaded.calls()).some((c) => c.command === "draw_close")).toBe(true);
    expect(loaded.page_errors).toEqual([]);
    await loaded.close();
  });

  it("shows a failed copy's sentence for four seconds and clears the picture on draw-open", async () => {
    const loaded = await open_draw({ draw_copy: { error: "couldn't read the screen" } });
    // The page's time stands still between the steps the test takes.
    const T0 = Date.UTC(2026, 0, 5, 9, 0, 0);
    await loaded.page.clock.install({ time: T0 });
    await loaded.page.clock.pauseAt(T0 + 1000);
    await stroke(loaded, [20, 20], [120, 20]);
    await loaded.page.getByTitle("Copy a screenshot with your drawing (Ctrl+C)").click();
    const bubble = loaded.page.locator(".draw-error");
    await expect.poll(() => bubble.textContent()).toBe("couldn't read the screen");
    await loaded.page.clock.runFor(3900);
    expect(await bubble.count()).toBe(1);
    await loaded.page.clock.runFor(200);
    await expect.poll(() => bubble.count()).toBe(0);

    expect(await loaded.page.getByTitle("Clear").isDisabled()).toBe(false);
    await loaded.emit("draw-open", null);
    await expect.poll(() => loaded.page.getByTitle("Clear").isDisabled()).toBe(true);
    expect(await loaded.page.getByTitle("Undo (Ctrl+Z)").isDisabled()).toBe(true);
    await loaded.close();
  });
});
