// The Shelf and Tools tabs as far as this page draws them: their empty states, and the
// items' texts. A failed getter leaves a list empty, so the empty state shows then too.
import type { ShelfItem } from "./island_types";
import { ToolPager } from "./ToolPager";

export function ShelfTab({ items, dragging }: { items: ShelfItem[]; dragging: boolean }) {
  if (items.length === 0 || dragging) {
    return (
      <div className={`drop-zone${dragging ? " active" : ""}`}>
        <div className="empty-title">{dragging ? "Drop to keep it here" : "Drop files here"}</div>
        <div className="empty-sub">Drag files or folders onto the island. Later, drag them into any app, or copy or open them.</div>
      </div>
    );
  }
  return (
    <div className="rows">
      {items.slice(0, 5).map((item) => (
        <div key={item.id} className={`row-item${item.missing ? " missing" : ""}`}>
          <span className="row-main">
            <span className="row-text">{item.name}</span>
          </span>
        </div>
      ))}
    </div>
  );
}

export function ToolsTab() {
  return (
    <div className="tools">
      <ToolPager tiles={[]} />
    </div>
  );
}
