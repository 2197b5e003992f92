// A tab's changes whose refusal the person sees in the tab itself ("could not save the shelf: No
// space left on device"), until the next change is asked for; the list stays as the application
// keeps it.
import { useState } from "react";
import { failure_sentence, invoke } from "../shared/bridge";

export interface TabRefusal {
  refusal: string | null;
  run(command: string, args?: Record<string, unknown>): void;
}

export function use_tab_refusal(): TabRefusal {
  const [refusal, set_refusal] = useState<string | null>(null);
  return {
    refusal,
    run(command, args = {}) {
      set_refusal(null);
      invoke(command, args).catch((reason) => set_refusal(failure_sentence(reason)));
    },
  };
}
