// The calculator's units and currencies, and how a quantity moves from one unit to another.

export type CalcDim = "length" | "mass" | "temperature" | "data" | "currency";

export interface CalcUnit {
  name: string;
  dim: CalcDim;
  // The size of one unit in the dimension's base unit (metre, kilogram, byte); 1 for
  // temperatures and currencies, which convert by their own rules.
  factor: number;
}

// Units of that currency per euro, EUR itself at 1.
export interface Rates {
  date: string;
  rates: Record<string, number>;
  fetched_at: number;
}

// A refusal with the sentence the panel shows.
export class CalcError extends Error {}

// A currency conversion was asked for while no rates are at hand.
export class NeedsRates extends Error {}

function unit(aliases: string[], name: string, dim: CalcDim, factor: number): [string[], CalcUnit] {
  return [aliases, { name, dim, factor }];
}

const UNIT_ROWS: [string[], CalcUnit][] = [
  unit(["mm", "millimeter", "millimeters", "millimetre", "millimetres"], "mm", "length", 0.001),
  unit(["cm", "centimeter", "centimeters", "centimetre", "centimetres"], "cm", "length", 0.01),
  unit(["m", "meter", "meters", "metre", "metres"], "m", "length", 1),
  unit(["km", "kilometer", "kilometers", "kilometre", "kilometres", "kms"], "km", "length", 1000),
  unit(["in", "inch", "inches", '"'], "in", "length", 0.0254),
  unit(["ft", "foot", "feet", "'"], "ft", "length", 0.3048),
  unit(["yd", "yard", "yards"], "yd", "length", 0.9144),
  unit(["mi", "mile", "miles"], "mi", "length", 1609.344),
  unit(["mg", "milligram", "milligrams"], "mg", "mass", 0.000001),
  unit(["g", "gram", "grams", "gm"], "g", "mass", 0.001),
  unit(["kg", "kilogram", "kilograms", "kilo", "kilos", "kgs"], "kg", "mass", 1),
  unit(["t", "tonne", "tonnes"], "t", "mass", 1000),
  unit(["lb", "lbs", "pound", "pounds"], "lb", "mass", 0.45359237),
  unit(["oz", "ounce", "ounces"], "oz", "mass", 0.028349523125),
  unit(["c", "°c", "celsius", "centigrade"], "°C", "temperature", 1),
  unit(["f", "°f", "fahrenheit"], "°F", "temperature", 1),
  unit(["kelvin", "°k"], "K", "temperature", 1),
  unit(["b", "byte", "bytes"], "B", "data", 1),
  unit(["kb", "kib", "kilobyte", "kilobytes"], "KB", "data", 1024),
  unit(["mb", "mib", "megabyte", "megabytes"], "MB", "data", 1024 ** 2),
  unit(["gb", "gib", "gigabyte", "gigabytes"], "GB", "data", 1024 ** 3),
  unit(["tb", "tib", "terabyte", "terabytes"], "TB", "data", 1024 ** 4),
];

export const CALC_UNITS: CalcUnit[] = UNIT_ROWS.map(([, u]) => u);

const UNIT_BY_ALIAS = new Map<string, CalcUnit>(UNIT_ROWS.flatMap(([aliases, u]) => aliases.map((a) => [a, u] as const)));

export const CURRENCY_CODES = [
  "AUD", "BRL", "CAD", "CHF", "CNY", "CZK", "DKK", "EUR", "GBP", "HKD", "HUF", "IDR", "ILS", "INR", "ISK",
  "JPY", "KRW", "MXN", "MYR", "NOK", "NZD", "PHP", "PLN", "RON", "SEK", "SGD", "THB", "TRY", "USD", "ZAR",
];
const KNOWN_CODES = new Set(CURRENCY_CODES);

export const CURRENCY_WORDS: Record<string, string> = {
  $: "USD",
  dollar: "USD",
  dollars: "USD",
  "€": "EUR",
  euro: "EUR",
  euros: "EUR",
  "£": "GBP",
  "¥": "JPY",
  yen: "JPY",
  "₹": "INR",
  rs: "INR",
  "rs.": "INR",
  rupee: "INR",
  rupees: "INR",
};

// The unit a lone quantity is converted into, by unit name.
export const DEFAULT_TARGETS: Record<string, string> = {
  km: "mi",
  mi: "km",
  m: "ft",
  ft: "m",
  cm: "in",
  in: "cm",
  mm: "in",
  yd: "m",
  kg: "lb",
  lb: "kg",
  g: "oz",
  oz: "g",
  mg: "g",
  t: "lb",
  "°C": "°F",
  "°F": "°C",
  K: "°C",
  B: "KB",
  KB: "MB",
  MB: "GB",
  GB: "MB",
  TB: "GB",
};

export const UNIT_BY_NAME = new Map<string, CalcUnit>(CALC_UNITS.map((u) => [u.name, u]));

// Units win over currencies: "t" is the tonne, while "try" is the Turkish lira.
export function find_unit(word: string): CalcUnit | null {
  const lower = word.toLowerCase();
  const known = UNIT_BY_ALIAS.get(lower);
  if (known) return known;
  const code = Object.hasOwn(CURRENCY_WORDS, lower) ? CURRENCY_WORDS[lower] : lower.toUpperCase();
  if (KNOWN_CODES.has(code)) return { name: code, dim: "currency", factor: 1 };
  return null;
}

function rate_of(rates: Rates, code: string): number {
  const rate = Object.hasOwn(rates.rates, code) ? rates.rates[code] : undefined;
  if (typeof rate !== "number" || rate === 0) throw new CalcError(`No rate for ${code}`);
  return rate;
}

function to_celsius(v: number, from: string): number {
  if (from === "°F") return ((v - 32) * 5) / 9;
  if (from === "K") return v - 273.15;
  return v;
}

function from_celsius(r: number, to: string): number {
  if (to === "°F") return (r * 9) / 5 + 32;
  if (to === "K") return r + 273.15;
  return r;
}

export function convert_quantity(v: number, from: CalcUnit, to: CalcUnit, rates: Rates | null): number {
  if (from.dim !== to.dim) throw new CalcError(`Can't convert ${from.name} to ${to.name}`);
  if (from.name === to.name) return v;
  if (from.dim === "temperature") return from_celsius(to_celsius(v, from.name), to.name);
  if (from.dim === "currency") {
    if (!rates) throw new NeedsRates();
    const source = rate_of(rates, from.name);
    return (v / source) * rate_of(rates, to.name);
  }
  return (v * from.factor) / to.factor;
}
