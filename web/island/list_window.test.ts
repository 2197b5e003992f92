import { describe, expect, it } from "vitest";
import { foot_words, last_first, list_window, page_above, type ListRoom } from "./list_window";

const GAP = 8;
const FOOT = 16;
// Nine cards of mixed heights: plain ones, ones with buttons, a progress card.
const NINE = [52, 84, 52, 66, 84, 52, 52, 84, 66];
const room = (heights: number[], px: number): ListRoom => ({ heights, gap: GAP, room: px, foot: FOOT });

// The px the view takes: its cards, their gaps and the foot line when a card is out of view.
function used(r: ListRoom, first: number, shown: number): number {
  const cards = r.heights.slice(first, first + shown);
  const hidden = first > 0 || first + shown < r.heights.length;
  return cards.reduce((sum, h) => sum + h, 0) + GAP * (cards.length - 1) + (hidden ? GAP + FOOT : 0);
}

describe("list_window", () => {
  it.each([140, 200, 260, 320])("in %i px every position shows whole cards and as many as fit", (px) => {
    const r = room(NINE, px);
    for (let wanted = 0; wanted <= NINE.length + 2; wanted++) {
      const view = list_window(r, wanted);
      expect(view.shown).toBeGreaterThan(0);
      expect(view.shown).toBeLessThanOrEqual(4);
      expect(view.first + view.shown).toBeLessThanOrEqual(NINE.length);
      // Whole: what shows fits (a single card taller than the room is the one exception).
      if (view.shown > 1) expect(used(r, view.first, view.shown)).toBeLessThanOrEqual(px);
      // As many as fit: one more card would not, unless four show already or none is left.
      if (view.shown < 4 && view.first + view.shown < NINE.length) {
        expect(used(r, view.first, view.shown + 1)).toBeGreaterThan(px);
      }
    }
  });

  it.each([140, 200, 260, 320])("in %i px a step at a time and +N more each reach every card", (px) => {
    const r = room(NINE, px);
    for (const advance of [(v: { first: number; shown: number }) => v.first + 1, (v: { first: number; shown: number }) => v.first + v.shown]) {
      const seen = new Set<number>();
      let view = list_window(r, 0);
      for (let moves = 0; moves < 20; moves++) {
        for (let i = view.first; i < view.first + view.shown; i++) seen.add(i);
        const next = list_window(r, advance(view));
        if (next.first === view.first) break;
        // No card is jumped over.
        expect(next.first).toBeLessThanOrEqual(view.first + view.shown);
        view = next;
      }
      expect([...seen].sort((a, b) => a - b)).toEqual(NINE.map((_, i) => i));
      // The lowest position has nothing below and no room a card above it could fill.
      expect(view.first).toBe(last_first(r));
      expect(view.first + view.shown).toBe(NINE.length);
      expect(foot_words(NINE.length, view).below).toBeNull();
    }
  });

  it("a page above brings the card above into view, and the top page comes back to the first card", () => {
    const r = room(NINE, 200);
    let view = list_window(r, last_first(r));
    for (let moves = 0; moves < 20 && view.first > 0; moves++) {
      const next = list_window(r, page_above(r, view.first));
      expect(next.first).toBeLessThan(view.first);
      expect(next.first + next.shown).toBeGreaterThanOrEqual(view.first);
      view = next;
    }
    expect(view.first).toBe(0);
    expect(foot_words(NINE.length, view)).toEqual({ above: null, below: `+${NINE.length - view.shown} more` });
  });

  it("all cards that fit show without a foot; no cards, no view; a card never laid out never shows", () => {
    expect(list_window(room([52, 52, 52], 300), 5)).toEqual({ first: 0, shown: 3 });
    expect(list_window(room([], 300), 2)).toEqual({ first: 0, shown: 0 });
    expect(list_window(room([52, Number.NaN, 52], 300), 0)).toEqual({ first: 0, shown: 1 });
  });

  it("the foot counts the cards above and below", () => {
    expect(foot_words(9, { first: 0, shown: 3 })).toEqual({ above: null, below: "+6 more" });
    expect(foot_words(9, { first: 3, shown: 3 })).toEqual({ above: "3 above", below: "+3 more" });
    expect(foot_words(9, { first: 6, shown: 3 })).toEqual({ above: "6 above", below: null });
  });
});
