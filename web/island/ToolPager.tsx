import { useRef, useState, type ReactNode } from "react";
import { clamp_page, pager_layout, save_tool_page, saved_tool_page, wheel_gate } from "./tool_pager_logic";

export function ToolPager({ tiles }: { tiles: ReactNode[] }) {
  const [stored, set_stored] = useState(saved_tool_page);
  const gate = useRef(wheel_gate());
  const layout = pager_layout(tiles.length, stored);
  const go = (page: number) => {
    const next = clamp_page(page, layout.pages);
    save_tool_page(next);
    set_stored(next);
  };
  const shown = tiles.slice(layout.page * layout.per_page, (layout.page + 1) * layout.per_page);
  const spacers = layout.pages > 1 ? layout.per_page - shown.length : 0;
  return (
    <div
      className="pager"
      onWheel={(e) => {
        const turn = gate.current(e.deltaY, layout.pages, performance.now());
        if (turn !== 0) go(layout.page + turn);
      }}
    >
      <div
        key={layout.page}
        className={`tool-grid cols-${layout.columns}`}
        style={{ gridTemplateColumns: `repeat(${layout.columns}, 1fr)` }}
      >
        {shown}
        {Array.from({ length: spacers }, (_, i) => (
          <div key={`spacer-${i}`} className="tool-spacer" aria-hidden="true" inert />
        ))}
      </div>
      {layout.pages > 1 && (
        <div className="pager-dots" role="tablist">
          {Array.from({ length: layout.pages }, (_, i) => (
            <button
              key={i}
              type="button"
              role="tab"
              className={`pager-dot${i === layout.page ? " current" : ""}`}
              aria-label={`Tools page ${i + 1}`}
              aria-selected={i === layout.page}
              onClick={() => go(i)}
            />
          ))}
        </div>
      )}
    </div>
  );
}
