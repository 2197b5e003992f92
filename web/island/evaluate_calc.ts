// The calculator's answer to a whole input: a pure function of the text and the rates.
import { format_calc_copy, calc_decimals, format_quantity } from "./calc_numbers";
import { CalcParser } from "./calc_parser";
import { tokenize_calc, type CalcToken } from "./calc_tokens";
import { CalcError, convert_quantity, DEFAULT_TARGETS, NeedsRates, UNIT_BY_NAME, type Rates } from "./calc_units";

export type CalcResult =
  | { kind: "empty" }
  | { kind: "value"; display: string; copy: string; detail?: string }
  | { kind: "error"; message: string }
  | { kind: "needs-rates" };

// 10 km, -5 °C, $100: two tokens besides minus signs.
function is_lone_quantity(tokens: CalcToken[]): boolean {
  let count = 0;
  for (const token of tokens) {
    if (token.t === "end" || (token.t === "op" && token.v === "-")) continue;
    count += 1;
    if (count > 2) return false;
  }
  return count === 2;
}

function evaluate(text: string, rates: Rates | null): CalcResult {
  const tokens = tokenize_calc(text);
  const { value, target } = new CalcParser(tokens, rates).input();
  let { v, unit } = value;
  let detail: string | undefined;
  if (target) {
    if (!unit) throw new CalcError(`Add a unit to convert, like “10 km to ${target.name}”`);
    detail = `${format_quantity(v, unit)} =`;
    v = convert_quantity(v, unit, target, rates);
    if (unit.dim === "currency" && rates) detail += `  ·  ECB rate of ${rates.date}`;
    unit = target;
  } else if (unit && Object.hasOwn(DEFAULT_TARGETS, unit.name) && is_lone_quantity(tokens)) {
    const companion = UNIT_BY_NAME.get(DEFAULT_TARGETS[unit.name])!;
    detail = `${format_quantity(v, unit)} =`;
    v = convert_quantity(v, unit, companion, rates);
    unit = companion;
  } else if (unit?.dim === "currency") {
    detail = "Add “to eur” or another currency to convert";
  }
  if (Number.isNaN(v)) throw new CalcError("No answer");
  if (!Number.isFinite(v)) throw new CalcError("Too big to show");
  const result: CalcResult = { kind: "value", display: format_quantity(v, unit), copy: format_calc_copy(v, calc_decimals(unit, v)) };
  if (detail !== undefined) result.detail = detail;
  return result;
}

export function evaluate_calc(text: string, rates: Rates | null): CalcResult {
  const trimmed = text.trim();
  if (trimmed === "") return { kind: "empty" };
  try {
    return evaluate(trimmed, rates);
  } catch (failure) {
    if (failure instanceof NeedsRates) return { kind: "needs-rates" };
    if (failure instanceof CalcError) return { kind: "error", message: failure.message };
    throw failure;
  }
}
