// The Shelf tab: files parked on the island, newest first. A row is dragged out into any program
// (a press that moves more than 4 px starts the native drag), clicked to copy, opened, shown in
// its folder, sent to the phone or removed; every change is a command and the list changes only
// when the next "shelf" event brings it.
import { Check, File, Folder, FolderOpen, SquareArrowOutUpRight, Smartphone, X } from "lucide-react";
import { useEffect, useRef, useState, type PointerEvent } from "react";
import { invoke_logged } from "../shared/invoke_logged";
import type { PhoneLive } from "../shared/types";
import type { ShelfItem } from "./island_types";
import { start_shelf_drag_out } from "./shelf_drag_out";
import { use_tab_refusal } from "./tab_refusal";
import {
  SHELF_MARK_MS,
  SHELF_ROWS_SHOWN,
  beyond_drag_start,
  send_to_phone_title,
  shelf_meta_text,
  shelf_more_text,
  type ShelfMark,
} from "./shelf_rows";

interface Props {
  items: ShelfItem[];
  dragging: boolean;
  phone: PhoneLive;
}

interface Press {
  id: string;
  x: number;
  y: number;
}

export function ShelfTab({ items, dragging, phone }: Props) {
  const [mark, set_mark] = useState<{ id: string; kind: ShelfMark } | null>(null);
  const timer = useRef<number | undefined>(undefined);
  const press = useRef<Press | null>(null);
  const was_drag = useRef(false);
  const { refusal, run } = use_tab_refusal();
  useEffect(() => () => window.clearTimeout(timer.current), []);

  if (items.length === 0 || dragging) {
    return (
      <div className={`drop-zone${dragging ? " active" : ""}`}>
        <div className="empty-title">{dragging ? "Drop to keep it here" : "Drop files here"}</div>
        <div className="empty-sub">Drag files or folders onto the island. Later, drag them into any app, or copy or open them.</div>
      </div>
    );
  }

  const mark_row = (id: string, kind: ShelfMark) => {
    set_mark({ id, kind });
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => set_mark((m) => (m?.id === id ? null : m)), SHELF_MARK_MS);
  };

  const on_down = (e: PointerEvent<HTMLButtonElement>, id: string) => {
    was_drag.current = false;
    if (e.button !== 0 || !e.isPrimary) return;
    press.current = { id, x: e.clientX, y: e.clientY };
    e.currentTarget.setPointerCapture(e.pointerId);
  };
  const on_move = (e: PointerEvent<HTMLButtonElement>, id: string) => {
    const start = press.current;
    if (!start || start.id !== id) return;
    if ((e.buttons & 1) === 0) {
      press.current = null;
      return;
    }
    if (!beyond_drag_start(start, e.clientX, e.clientY)) return;
    press.current = null;
    was_drag.current = true;
    if (e.currentTarget.hasPointerCapture(e.pointerId)) e.currentTarget.releasePointerCapture(e.pointerId);
    void start_shelf_drag_out([id]);
  };
  const forget = () => {
    press.current = null;
  };
  const on_click = (id: string) => {
    if (was_drag.current) {
      was_drag.current = false;
      return;
    }
    invoke_logged("shelf_copy", { id });
    mark_row(id, "copied");
  };

  return (
    <>
      <div className="rows">
        {items.slice(0, SHELF_ROWS_SHOWN).map((item) => {
          const row_mark = mark?.id === item.id ? mark.kind : null;
          const send_title = send_to_phone_title(item, phone);
          const meta = shelf_meta_text(item, row_mark);
          return (
            <div key={item.id} className={`row-item${item.missing ? " missing" : ""}`}>
              {item.missing ? (
                <button type="button" className="row-main" title="Moved or deleted" disabled draggable={false}>
                  <span className="row-icon">{item.folder ? <Folder size={15} /> : <File size={15} />}</span>
                  <span className="row-text">{item.name}</span>
                  <span className="row-meta">{meta}</span>
                </button>
              ) : (
                <button
                  type="button"
                  className="row-main"
                  title="Drag to any app, or click to copy"
                  draggable={false}
                  onPointerDown={(e) => on_down(e, item.id)}
                  onPointerMove={(e) => on_move(e, item.id)}
                  onPointerUp={forget}
                  onPointerCancel={forget}
                  onDragStart={(e) => e.preventDefault()}
                  onClick={() => on_click(item.id)}
                >
                  <span className="row-icon">
                    {row_mark === "copied" ? <Check size={15} /> : item.folder ? <Folder size={15} /> : <File size={15} />}
                  </span>
                  <span className="row-text">{item.name}</span>
                  {meta && <span className="row-meta">{meta}</span>}
                </button>
              )}
              {!item.missing && send_title && (
                <button
                  type="button"
                  className="icon-btn small"
                  title={send_title}
                  onClick={() => {
                    invoke_logged("phone_send_shelf", { id: item.id });
                    mark_row(item.id, "sending");
                  }}
                >
                  <Smartphone size={14} />
                </button>
              )}
              {!item.missing && (
                <>
                  <button type="button" className="icon-btn small" title="Open" onClick={() => invoke_logged("shelf_open", { id: item.id })}>
                    <SquareArrowOutUpRight size={14} />
                  </button>
                  <button type="button" className="icon-btn small" title="Show in folder" onClick={() => invoke_logged("shelf_reveal", { id: item.id })}>
                    <FolderOpen size={14} />
                  </button>
                </>
              )}
              <button type="button" className="icon-btn small" title="Remove from the shelf" onClick={() => run("shelf_remove", { id: item.id })}>
                <X size={14} />
              </button>
            </div>
          );
        })}
      </div>
      <div className="rows-foot">
        <span className={refusal ? "error" : undefined}>{refusal ?? shelf_more_text(items)}</span>
        <button type="button" className="btn" onClick={() => run("shelf_clear")}>
          Clear
        </button>
      </div>
    </>
  );
}
