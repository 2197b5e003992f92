// The Clipboard tab: the history kept by the application, pinned items first. Every change is a
// command; the list changes only when the next "clipboard" event brings it. Five rows show; the
// wheel, the keys and the foot's counts scroll them a row or five at a time.
import { Check, Copy, Pin, PinOff, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { invoke_logged } from "../shared/invoke_logged";
import {
  CLIP_MARK_MS,
  CLIP_ROWS_SHOWN,
  clip_above_text,
  clip_first,
  clip_last_first,
  clip_more_text,
  clip_preview,
  clip_rows,
} from "./clipboard_rows";
import { use_tab_refusal } from "./tab_refusal";
import type { ClipItem } from "./island_types";
import { use_scroll_input } from "./scroll_input";

export function ClipboardTab({ items }: { items: ClipItem[] }) {
  const [copied, set_copied] = useState<string | null>(null);
  const timer = useRef<number | undefined>(undefined);
  const { refusal, run } = use_tab_refusal();
  useEffect(() => () => window.clearTimeout(timer.current), []);
  const [wanted, set_wanted] = useState(0);
  const first = clip_first(items.length, wanted);
  const go = (to: number) => set_wanted(clip_first(items.length, to));
  use_scroll_input({
    step: (by) => go(first + by),
    page: (by) => go(first + by * CLIP_ROWS_SHOWN),
    end: (which) => go(which === "top" ? 0 : clip_last_first(items.length)),
  });

  if (items.length === 0) {
    return (
      <div className="empty">
        <div className="empty-title">Nothing copied yet</div>
        <div className="empty-sub">Text you copy shows up here. Click an item to copy it again.</div>
      </div>
    );
  }

  const copy = (id: string) => {
    invoke_logged("clipboard_copy", { id });
    set_copied(id);
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => set_copied((mark) => (mark === id ? null : mark)), CLIP_MARK_MS);
  };

  const above = clip_above_text(items, first);
  const more = clip_more_text(items, first);
  return (
    <div className="clip-list">
      <div className="rows">
        {clip_rows(items, first).map((item) => (
          <div key={item.id} className="row-item">
            <button type="button" className="row-main" title="Copy" onClick={() => copy(item.id)}>
              <span className="row-icon">{copied === item.id ? <Check size={15} /> : <Copy size={15} />}</span>
              <span className="row-text">{clip_preview(item.text)}</span>
            </button>
            <button
              type="button"
              className={`icon-btn small${item.pinned ? " on" : ""}`}
              title={item.pinned ? "Unpin" : "Pin"}
              onClick={() => run("clipboard_pin", { id: item.id, pinned: !item.pinned })}
            >
              {item.pinned ? <PinOff size={14} /> : <Pin size={14} />}
            </button>
            <button
              type="button"
              className="icon-btn small"
              title="Remove"
              onClick={() => run("clipboard_delete", { id: item.id })}
            >
              <X size={14} />
            </button>
          </div>
        ))}
      </div>
      <div className="rows-foot">
        {refusal ? (
          <span className="error">{refusal}</span>
        ) : (
          <span className="more-line">
            {above !== "" && (
              <button type="button" className="more-button" onClick={() => go(first - CLIP_ROWS_SHOWN)}>
                {above}
              </button>
            )}
            {more !== "" && (
              <button type="button" className="more-button" onClick={() => go(first + CLIP_ROWS_SHOWN)}>
                {more}
              </button>
            )}
          </span>
        )}
        <button type="button" className="btn" onClick={() => run("clipboard_clear")}>
          Clear
        </button>
      </div>
    </div>
  );
}
