// Which cards of the Live list show, scrolled: whole cards only, from the first one shown, as many
// as fit in the room there is (at most MAX_VISIBLE_CARDS), with the foot line under them whenever
// a card is out of view above or below. Scrolling moves the first card; the last card never
// leaves room it could fill.
import { MAX_VISIBLE_CARDS, more_line, whole_cards } from "./island_mode";

export interface ListRoom {
  // The height of every card in px; NaN for one that was not laid out (it never fits).
  heights: readonly number[];
  gap: number;
  room: number;
  foot: number;
}

export interface ListWindow {
  first: number;
  shown: number;
}

// How many cards from `first` show whole.
function shown_from(r: ListRoom, first: number): number {
  const count = r.heights.length - first;
  const fit = whole_cards(r.heights.slice(first, first + MAX_VISIBLE_CARDS), r.gap, r.room, r.foot, count, first > 0);
  return Math.min(fit, count, MAX_VISIBLE_CARDS);
}

// The first card of the lowest scroll position: the last cards show and nothing is below them.
export function last_first(r: ListRoom): number {
  const count = r.heights.length;
  if (count === 0 || shown_from(r, 0) === count) return 0;
  let first = count - 1;
  while (first > 1 && shown_from(r, first - 1) === count - first + 1) first -= 1;
  return first;
}

export function list_window(r: ListRoom, wanted: number): ListWindow {
  const count = r.heights.length;
  if (count === 0) return { first: 0, shown: 0 };
  const first = Math.max(0, Math.min(Math.round(wanted), last_first(r)));
  return { first, shown: shown_from(r, first) };
}

// The first card of the page above `first`: the cards just above it that show together, so that
// the card above the old first one is now the last one shown.
export function page_above(r: ListRoom, first: number): number {
  if (first <= 0) return 0;
  let top = first - 1;
  while (top > 0 && first - top < MAX_VISIBLE_CARDS) {
    const fit = whole_cards(r.heights.slice(top - 1, first), r.gap, r.room, r.foot, Number.POSITIVE_INFINITY, true);
    if (fit < first - top + 1) break;
    top -= 1;
  }
  return top;
}

// The foot line's words: the cards above the view and "+N more" for those below it.
export function foot_words(count: number, view: ListWindow): { above: string | null; below: string | null } {
  return {
    above: view.first > 0 ? `${view.first} above` : null,
    below: more_line(count, view.first + view.shown),
  };
}
