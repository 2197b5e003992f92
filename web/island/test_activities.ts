// Activities for the island's tests, in the application's JSON form.
import type { Activity } from "./island_types";

export function activity(id: string, fields: Partial<Activity> = {}): Activity {
  return {
    id,
    source: "api",
    title: `Title ${id}`,
    template: "status",
    state: "active",
    priority: "normal",
    created_at: 1_700_000_000_000,
    updated_at: 1_700_000_000_000,
    ...fields,
  };
}
