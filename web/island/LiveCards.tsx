// The Live tab's cards: the whole cards that show in the island window from the first one scrolled
// to, then a foot line counting the cards above and below; the wheel, the keys and the foot's words
// scroll a card or a page at a time. The cards near the view and the last ones stay laid out, unseen
// and out of the flow, so that their heights can be measured when room changes.
import { useLayoutEffect, useRef, useState } from "react";
import { ActivityCard } from "./ActivityCard";
import { MAX_VISIBLE_CARDS } from "./island_mode";
import type { Activity, LyricLine } from "./island_types";
import { foot_words, last_first, list_window, page_above, type ListRoom, type ListWindow } from "./list_window";
import { use_scroll_input } from "./scroll_input";

interface Props {
  list: readonly Activity[];
  lyrics: LyricLine[] | null;
}

// Pixels from the top of the list to the bottom of the island window, less the expanded column's
// padding below it. Offsets are read without the cross-fade's transform.
function room_below(list: HTMLElement): number {
  const column = list.closest<HTMLElement>(".expanded");
  const frame = list.closest<HTMLElement>(".island");
  if (!column || !frame) return Number.POSITIVE_INFINITY;
  const column_box = column.getBoundingClientRect();
  const scale = column.offsetHeight > 0 ? column_box.height / column.offsetHeight || 1 : 1;
  const top_in_column = (list.getBoundingClientRect().top - column_box.top) / scale;
  const padding = parseFloat(getComputedStyle(column).paddingBottom) || 0;
  return window.innerHeight - frame.offsetTop - top_in_column - padding;
}

function measure_room(el: HTMLElement, count: number): ListRoom {
  const heights = new Array<number>(count).fill(Number.NaN);
  for (const slot of el.querySelectorAll<HTMLElement>(":scope > .card-slot")) {
    heights[Number(slot.dataset.index)] = slot.offsetHeight;
  }
  const foot = el.querySelector<HTMLElement>(":scope > .more-line");
  return {
    heights,
    gap: parseFloat(getComputedStyle(el).rowGap) || 0,
    room: room_below(el),
    foot: foot?.offsetHeight ?? 0,
  };
}

// The cards laid out: those a move from `first` can show, and the last ones.
function laid_out(index: number, first: number, count: number): boolean {
  return Math.abs(index - first) <= MAX_VISIBLE_CARDS || index >= count - MAX_VISIBLE_CARDS;
}

// The card scrolled to, by id so that cards coming and going above keep it in view.
interface Wanted {
  id: string | null;
  index: number;
}

export function LiveCards({ list, lyrics }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const room = useRef<ListRoom | null>(null);
  const count = list.length;
  const [wanted, set_wanted] = useState<Wanted>({ id: null, index: 0 });
  const [view, set_view] = useState<ListWindow>({ first: 0, shown: Math.min(count, MAX_VISIBLE_CARDS) });
  const found = wanted.id === null ? -1 : list.findIndex((a) => a.id === wanted.id);
  const wanted_index = found >= 0 ? found : Math.min(wanted.index, Math.max(0, count - 1));

  useLayoutEffect(() => {
    const el = box.current!;
    const measure = () => {
      room.current = measure_room(el, count);
      const next = list_window(room.current, wanted_index);
      set_view((before) => (before.first === next.first && before.shown === next.shown ? before : next));
    };
    measure();
    const observer = new ResizeObserver(measure);
    for (const child of el.children) observer.observe(child);
    window.addEventListener("resize", measure);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", measure);
    };
  });

  const first = Math.min(view.first, Math.max(0, count - 1));
  const shown = Math.min(view.shown, count - first);
  const go = (index: number) => {
    const r = room.current;
    const to = r ? list_window(r, index).first : Math.max(0, Math.min(index, count - 1));
    set_wanted({ id: list[to]?.id ?? null, index: to });
  };
  const more = () => go(first + shown);
  const above = () => go(room.current ? page_above(room.current, first) : first - 1);
  use_scroll_input({
    step: (by) => {
      if (by > 0 && first + shown < count) go(first + 1);
      if (by < 0 && first > 0) go(first - 1);
    },
    page: (by) => (by > 0 ? more() : above()),
    end: (which) => go(which === "top" ? 0 : room.current ? last_first(room.current) : count - 1),
  });

  const words = foot_words(count, { first, shown });
  const has_foot = words.above !== null || words.below !== null;
  return (
    <div className="live-list" ref={box}>
      {list.map((a, i) => {
        if (!laid_out(i, wanted_index, count) && !laid_out(i, first, count)) return null;
        const seen = i >= first && i < first + shown;
        return (
          <div key={a.id} data-index={i} className={seen ? "card-slot" : "card-slot unseen"} aria-hidden={seen ? undefined : true}>
            <ActivityCard activity={a} lyrics={lyrics} />
          </div>
        );
      })}
      <div className={has_foot ? "more-line" : "more-line unseen"} aria-hidden={has_foot ? undefined : true}>
        {words.above !== null && (
          <button type="button" className="more-button" onClick={above}>
            {words.above}
          </button>
        )}
        {words.below !== null && (
          <button type="button" className="more-button" onClick={more}>
            {words.below}
          </button>
        )}
        {!has_foot && "+1 more"}
      </div>
    </div>
  );
}
