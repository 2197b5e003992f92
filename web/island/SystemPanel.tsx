// The system monitor: CPU, memory, GPU, network and the fullest disk, sampled every second.
import { ArrowDown, ArrowUp, ArrowUpDown, Cpu, Gauge, HardDrive, MemoryStick } from "lucide-react";
import type { ReactNode } from "react";
import { share_percent, rate_text, used_of_total_text } from "./number_texts";
import { PanelHeader } from "./PanelHeader";
import { system_sampler } from "./system_sampler";
import { UsageBar } from "./UsageBar";

function Row({ icon, name, title, children }: { icon: ReactNode; name: string; title?: string; children: ReactNode }) {
  return (
    <div className="sys-row" title={title}>
      <span className="sys-icon">{icon}</span>
      <span className="sys-name">{name}</span>
      {children}
    </div>
  );
}

const percent_text = (n: number | null) => (n === null ? "–" : `${Math.round(n)}%`);

export function SystemPanel({ onClose }: { onClose: () => void }) {
  const sample = system_sampler(true, true);
  const memory = sample ? share_percent(sample.mem_used, sample.mem_total) : 0;
  const disk = sample?.disk ?? null;
  const disk_share = disk ? share_percent(disk.used, disk.total) : 0;
  return (
    <div className="system-panel">
      <PanelHeader title="System" onClose={onClose} />
      <Row icon={<Cpu size={14} />} name="CPU">
        <UsageBar value={sample?.cpu ?? 0} />
        <span className="sys-value">{percent_text(sample?.cpu ?? null)}</span>
      </Row>
      <Row icon={<MemoryStick size={14} />} name="Memory" title={`${memory}%`}>
        <UsageBar value={memory} />
        <span className="sys-value">
          {sample && sample.mem_total > 0 ? used_of_total_text(sample.mem_used, sample.mem_total) : "–"}
        </span>
      </Row>
      {sample && sample.gpu !== null && (
        <Row icon={<Gauge size={14} />} name="GPU">
          <UsageBar value={sample.gpu} />
          <span className="sys-value">{percent_text(sample.gpu)}</span>
        </Row>
      )}
      <Row icon={<ArrowUpDown size={14} />} name="Network">
        <span className="sys-value sys-net">
          <ArrowDown size={11}>
            <title>Download</title>
          </ArrowDown>
          <span className="net-down">{rate_text(sample?.net_down)}</span>
          <ArrowUp size={11}>
            <title>Upload</title>
          </ArrowUp>
          <span className="net-up">{rate_text(sample?.net_up)}</span>
        </span>
      </Row>
      {disk && (
        <Row icon={<HardDrive size={14} />} name={`Disk ${disk.name}`} title="The fullest drive">
          <UsageBar value={disk_share} />
          <span className="sys-value" title={`${disk_share}% used`}>
            {used_of_total_text(disk.used, disk.total)}
          </span>
        </Row>
      )}
    </div>
  );
}
