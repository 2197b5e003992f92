// The building blocks every settings section is made of.
import { Fragment, useEffect, useRef, useState, type ReactNode } from "react";
import { Check, Copy } from "lucide-react";

export function SectionFrame({ title, lead, children }: { title: string; lead?: ReactNode; children?: ReactNode }) {
  return (
    <div className="section-frame">
      <h1 className="section-title">{title}</h1>
      {lead !== undefined && <p className="section-lead">{lead}</p>}
      {children}
    </div>
  );
}

export function SettingsGroup({ title, children }: { title?: string; children?: ReactNode }) {
  return (
    <section className="settings-group">
      {title !== undefined && <h2 className="group-title">{title}</h2>}
      <div className="group-card">{children}</div>
    </section>
  );
}

// A file or folder path in running text: a line breaks only after a "/", never inside a name
// (not even at a hyphen).
export function PathText({ path }: { path: string }) {
  const parts = path.split("/");
  const last = parts.length - 1;
  return (
    <span className="path-text">
      {parts.map((part, i) => (
        <Fragment key={i}>
          <span className="path-part">{i < last ? `${part}/` : part}</span>
          {i < last && <wbr />}
        </Fragment>
      ))}
    </span>
  );
}

export function SettingsRow({ label, hint, children }: { label: ReactNode; hint?: ReactNode; children?: ReactNode }) {
  return (
    <div className="settings-row">
      <div className="row-text">
        <div className="row-label">{label}</div>
        {hint !== undefined && hint !== null && <div className="row-hint">{hint}</div>}
      </div>
      <div className="row-control">{children}</div>
    </div>
  );
}

export function Switch({ on, on_change, label }: { on: boolean; on_change: (on: boolean) => void; label?: string }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      className="switch"
      onClick={() => on_change(!on)}
    >
      <span className="switch-knob" />
    </button>
  );
}

export type SegmentValue = string | number;

export function SegmentedControl<T extends SegmentValue>({
  value,
  options,
  on_change,
}: {
  value: T;
  options: readonly (readonly [T, string])[];
  on_change: (value: T) => void;
}) {
  return (
    <div className="segmented" role="group">
      {options.map(([option, label]) => (
        <button
          key={String(option)}
          type="button"
          className="segment"
          aria-pressed={option === value}
          onClick={() => on_change(option)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

// A range input that reports every step while it is dragged.
export function Slider({
  value,
  min,
  max,
  step = 1,
  disabled,
  label,
  on_change,
}: {
  value: number;
  min: number;
  max: number;
  step?: number;
  disabled?: boolean;
  label: string;
  on_change: (value: number) => void;
}) {
  return (
    <input
      type="range"
      className="slider"
      aria-label={label}
      min={min}
      max={max}
      step={step}
      value={value}
      disabled={disabled}
      onChange={(e) => on_change(Number(e.currentTarget.value))}
    />
  );
}

const COPIED_FOR_MS = 1400;

export function CopyButton({ text, label = "Copy" }: { text: string; label?: string }) {
  const [copied, set_copied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = () => {
    navigator.clipboard.writeText(text).then(
      () => {
        set_copied(true);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => set_copied(false), COPIED_FOR_MS);
      },
      (reason) => console.error(`could not copy: ${reason}`),
    );
  };
  return (
    <button type="button" className="small-button copy-button" onClick={copy}>
      {copied ? <Check size={14} aria-hidden="true" /> : <Copy size={14} aria-hidden="true" />} {copied ? "Copied" : label}
    </button>
  );
}
