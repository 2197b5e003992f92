// The Tools tab as far as this page draws it.
import { ToolPager } from "./ToolPager";

export function ToolsTab() {
  return (
    <div className="tools">
      <ToolPager tiles={[]} />
    </div>
  );
}
