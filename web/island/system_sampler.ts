// Samples the system figures once a second while a view wants them. Ticks are skipped while the
// page is hidden, and a reply that lands after the sampler stopped is dropped.
import { useEffect, useState } from "react";
import { invoke } from "../shared/bridge";
import type { SysmonSample } from "./island_types";

export const SAMPLE_PERIOD_MS = 1000;

export function start_sampling(gpu: boolean, on_sample: (sample: SysmonSample) => void): () => void {
  let stopped = false;
  const tick = () => {
    if (typeof document !== "undefined" && document.hidden) return;
    invoke<SysmonSample>("sysmon_sample", { gpu }).then(
      (sample) => {
        if (!stopped) on_sample(sample);
      },
      () => {},
    );
  };
  tick();
  const timer = setInterval(tick, SAMPLE_PERIOD_MS);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}

export function system_sampler(wanted: boolean, gpu: boolean): SysmonSample | null {
  const [sample, set_sample] = useState<SysmonSample | null>(null);
  useEffect(() => {
    set_sample(null);
    if (!wanted) return;
    return start_sampling(gpu, set_sample);
  }, [wanted, gpu]);
  return wanted ? sample : null;
}
