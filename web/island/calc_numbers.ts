// The calculator's number texts: US English grouping, and a short exponential form for the very
// large and the very small.
import type { CalcUnit } from "./calc_units";

const MOST_FRACTION_DIGITS = 10;
const EXPONENTIAL_FROM = 1e15;
const EXPONENTIAL_BELOW = 1e-6;

const formatters = new Map<number, Intl.NumberFormat>();

// Rounds half away from zero, the formatter's default.
function us_english(most_decimals: number): Intl.NumberFormat {
  let formatter = formatters.get(most_decimals);
  if (!formatter) {
    formatter = new Intl.NumberFormat("en-US", {
      maximumFractionDigits: most_decimals,
      minimumFractionDigits: 0,
    });
    formatters.set(most_decimals, formatter);
  }
  return formatter;
}

export function calc_decimals(unit: CalcUnit | null, v: number): number {
  if (!unit) return 10;
  return unit.dim === "currency" || Math.abs(v) >= 100 ? 2 : 4;
}

export function format_calc_number(v: number, most_decimals: number): string {
  if (v === 0) return "0";
  const size = Math.abs(v);
  // Six significant digits, then the shortest exponential text of that rounded number.
  if (size >= EXPONENTIAL_FROM || size < EXPONENTIAL_BELOW) return Number(v.toPrecision(6)).toExponential();
  // Twelve significant digits first hide the noise of base-2 fractions (0.1 + 0.2 is 0.3).
  const rounded = Number(v.toPrecision(12));
  return us_english(Math.max(0, Math.min(most_decimals, MOST_FRACTION_DIGITS))).format(rounded);
}

export function format_calc_copy(v: number, most_decimals: number): string {
  return format_calc_number(v, most_decimals).replaceAll(",", "");
}

export function format_quantity(v: number, unit: CalcUnit | null): string {
  const text = format_calc_number(v, calc_decimals(unit, v));
  return unit ? `${text} ${unit.name}` : text;
}
