import { tab_label } from "./island_mode";
import type { IslandTab } from "./island_types";

interface Props {
  tab: IslandTab;
  setTab: (tab: IslandTab) => void;
  tabs: IslandTab[];
  live: number;
}

export function TabBar({ tab, setTab, tabs, live }: Props) {
  return (
    <div className="tabs" role="tablist">
      {tabs.map((t) => (
        <button key={t} type="button" role="tab" aria-selected={t === tab} className={`tab${t === tab ? " active" : ""}`} onClick={() => setTab(t)}>
          {tab_label(t, live)}
        </button>
      ))}
    </div>
  );
}
