// Whether the texts a page shows fit where it puts them: in chromium, against the page's own
// layout and fonts.
import type { Page } from "playwright-core";

// The texts of the elements `selector` finds that their boxes cut (an ellipsis or clipping).
export function cut_texts(page: Page, selector: string): Promise<string[]> {
  return page.evaluate(
    (s) =>
      [...document.querySelectorAll<HTMLElement>(s)]
        .filter((e) => e.scrollWidth > e.clientWidth || e.scrollHeight > e.clientHeight)
        .map((e) => e.textContent ?? ""),
    selector,
  );
}

// The placeholder of the field `selector` finds, when the field is too narrow for it in the
// placeholder's own type; null when it fits.
export function cut_placeholder(page: Page, selector: string): Promise<string | null> {
  return page.evaluate((s) => {
    const field = document.querySelector<HTMLInputElement>(s)!;
    const type = getComputedStyle(field, "::placeholder");
    const box = getComputedStyle(field);
    const context = document.createElement("canvas").getContext("2d")!;
    context.font = `${type.fontStyle} ${type.fontWeight} ${type.fontSize} ${type.fontFamily}`;
    const room = field.clientWidth - parseFloat(box.paddingLeft) - parseFloat(box.paddingRight);
    return context.measureText(field.placeholder).width > room ? field.placeholder : null;
  }, selector);
}
