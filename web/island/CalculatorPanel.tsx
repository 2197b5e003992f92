// The calculator panel of the Tools tab: one field evaluated on every keystroke, the answer below
// it, copied on Enter or a click.
import { Check, Copy } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { invoke } from "../shared/bridge";
import { page_cell } from "./page_cell";
import { PanelHeader } from "./PanelHeader";
import type { Rates } from "./calc_units";
import { evaluate_calc, type CalcResult } from "./evaluate_calc";
import { begin_calc_typing, end_calc_typing, is_calc_typing } from "./typing_holds";
import "./calculator.css";

export const CALC_MARK_MS = 1200;
const PLACEHOLDER = "12*(3+4), 15% of 2400, 10 km to mi, 100 usd to inr";
const EMPTY_HINT = "Also: sqrt 81, 2^10, 72°F in °C, 3 GB to MB, 5 kg to lb";
const WAITING_FOR_RATES = "Getting today's exchange rates…";

// Kept for the page's life, so that closing and reopening the panel loses neither.
export const last_calc_input = page_cell("");
export const last_calc_rates = page_cell<Rates | null>(null);

function ResultArea({ result, rates_error, copied, onCopy }: { result: CalcResult; rates_error: string | null; copied: boolean; onCopy: () => void }) {
  const error = result.kind === "error";
  return (
    <div className={`calc-result${error ? " error" : ""}`} aria-live="polite">
      {result.kind === "value" && (
        <>
          {result.detail !== undefined && <div className="calc-detail">{result.detail}</div>}
          <button type="button" className="calc-answer mono" title="Copy" onClick={onCopy}>
            <span className="calc-answer-text">{result.display}</span>
            {copied ? <Check size={14} /> : <Copy size={13} />}
          </button>
        </>
      )}
      {result.kind === "error" && <div className="calc-detail">{result.message}</div>}
      {result.kind === "needs-rates" && <div className="calc-detail">{rates_error ?? WAITING_FOR_RATES}</div>}
      {result.kind === "empty" && <div className="calc-detail">{EMPTY_HINT}</div>}
    </div>
  );
}

export function CalculatorPanel({ onClose }: { onClose: () => void }) {
  const [text, set_text] = useState(last_calc_input.get);
  const [rates, set_rates] = useState(last_calc_rates.get);
  const [rates_error, set_rates_error] = useState<string | null>(null);
  const [copied, set_copied] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const asked = useRef(false);
  const mark_timer = useRef<number | undefined>(undefined);

  const take_keyboard = () => {
    void begin_calc_typing().then(() => {
      field.current?.focus();
      field.current?.select();
    });
  };

  useEffect(() => {
    take_keyboard();
    return () => {
      end_calc_typing(true);
      window.clearTimeout(mark_timer.current);
    };
  }, []);

  const result = useMemo(() => evaluate_calc(text, rates), [text, rates]);

  useEffect(() => {
    if (result.kind !== "needs-rates" || asked.current) return;
    asked.current = true;
    invoke<Rates>("calc_rates").then(
      (received) => {
        last_calc_rates.set(received);
        set_rates(received);
      },
      (sentence: string) => set_rates_error(sentence),
    );
  }, [result.kind]);

  const copy = () => {
    if (result.kind !== "value") return;
    invoke("calc_copy", { text: result.copy }).then(
      () => {
        set_copied(true);
        window.clearTimeout(mark_timer.current);
        mark_timer.current = window.setTimeout(() => set_copied(false), CALC_MARK_MS);
      },
      (sentence) => console.error(`calc_copy failed: ${sentence}`),
    );
  };

  return (
    <div className="calc-panel">
      <PanelHeader title="Calculator" onClose={onClose}>
        <span className="calc-hint">Enter copies · Esc closes</span>
      </PanelHeader>
      <input
        ref={field}
        className="calc-input mono"
        value={text}
        spellCheck={false}
        autoComplete="off"
        autoCorrect="off"
        autoCapitalize="off"
        placeholder={PLACEHOLDER}
        onChange={(e) => {
          set_text(e.currentTarget.value);
          last_calc_input.set(e.currentTarget.value);
        }}
        onPointerDown={() => {
          if (!is_calc_typing()) take_keyboard();
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            copy();
          } else if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            onClose();
          }
        }}
      />
      <ResultArea result={result} rates_error={rates_error} copied={copied} onCopy={copy} />
    </div>
  );
}
