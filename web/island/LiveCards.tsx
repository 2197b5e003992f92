// The Live tab's cards: of the first MAX_VISIBLE_CARDS activities only those that show whole in the
// island window, then "+N more" for every activity without a card shown. Cards that do not fit stay
// laid out, unseen and out of the flow, so that their heights can be measured when room changes.
import { useLayoutEffect, useRef, useState } from "react";
import { ActivityCard } from "./ActivityCard";
import { MAX_VISIBLE_CARDS, more_line, whole_cards } from "./island_mode";
import type { Activity, LyricLine } from "./island_types";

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

export function LiveCards({ list, lyrics }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const candidates = list.slice(0, MAX_VISIBLE_CARDS);
  const [shown, set_shown] = useState(candidates.length);
  const count = list.length;

  useLayoutEffect(() => {
    const el = box.current!;
    const measure = () => {
      const slots = [...el.querySelectorAll<HTMLElement>(":scope > .card-slot")];
      const more = el.querySelector<HTMLElement>(":scope > .more-line");
      const gap = parseFloat(getComputedStyle(el).rowGap) || 0;
      const fit = whole_cards(
        slots.map((slot) => slot.offsetHeight),
        gap,
        room_below(el),
        more?.offsetHeight ?? 0,
        count,
      );
      set_shown((before) => (before === fit ? before : fit));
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

  const visible = Math.min(shown, candidates.length);
  const more = more_line(count, visible);
  return (
    <div className="live-list" ref={box}>
      {candidates.map((a, i) => (
        <div key={a.id} className={i < visible ? "card-slot" : "card-slot unseen"} aria-hidden={i < visible ? undefined : true}>
          <ActivityCard activity={a} lyrics={lyrics} />
        </div>
      ))}
      <div className={more ? "more-line" : "more-line unseen"} aria-hidden={more ? undefined : true}>
        {more ?? "+1 more"}
      </div>
    </div>
  );
}
