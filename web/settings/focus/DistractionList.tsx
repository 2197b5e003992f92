// The programs and sites that count as distractions: one chip per entry, and a field that adds.
import { useState } from "react";
import { Plus, X } from "lucide-react";
import { add_to_blocklist } from "./focus_texts";

const ENTRY_MAX = 64;

export function DistractionList({ list, on_change }: { list: string[]; on_change: (list: string[]) => void }) {
  const [field, set_field] = useState("");
  const add = () => {
    const added = add_to_blocklist(list, field);
    set_field("");
    if (added) on_change(added);
  };
  return (
    <div className="distraction-list">
      <div className="row-label">Distraction list</div>
      <div className="row-hint">
        App names (like steam) or website names that appear in browser tab titles (like youtube).
      </div>
      <div className="chips">
        {list.map((entry, i) => (
          <span key={i} className="chip">
            {entry}
            <button
              type="button"
              className="chip-remove"
              aria-label={`Remove ${entry}`}
              onClick={() => on_change(list.filter((e) => e !== entry))}
            >
              <X size={11} aria-hidden="true" />
            </button>
          </span>
        ))}
        <span className="chip-add">
          <input
            type="text"
            className="chip-field"
            placeholder="Add…"
            aria-label="Add a distraction"
            maxLength={ENTRY_MAX}
            value={field}
            onChange={(e) => set_field(e.currentTarget.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") add();
            }}
          />
          <button type="button" className="chip-remove" aria-label="Add to list" onClick={add}>
            <Plus size={12} aria-hidden="true" />
          </button>
        </span>
      </div>
    </div>
  );
}
