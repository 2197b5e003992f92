// The calculator against independent peers: exact arithmetic in python3 (fractions) with its own
// number texts, and GNU units for every conversion.
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { convert_quantity, DEFAULT_TARGETS, UNIT_BY_NAME, type CalcUnit } from "./calc_units";
import { evaluate_calc } from "./evaluate_calc";

// Only catches a hung peer: python3 and units may be slow to start on a busy machine.
const PEER_LIMIT_MS = 180_000;

type Tree =
  | { num: string }
  | { pct: string }
  | { pctof: [string, Tree] }
  | { neg: Tree }
  | { pow: Tree; exp: number }
  | { op: "+" | "-" | "*" | "/" | "mod"; a: Tree; b: Tree };

interface Exact {
  zero_divisor?: boolean;
  value: string;
  largest: number;
  display: string;
  settled: boolean;
}

// mulberry32: the same cases on every run.
function seeded(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// How tightly each form binds, from the loosest: the text needs parentheses around a part that
// binds more loosely than its place asks.
const SUM = 0;
const PRODUCT = 1;
const SIGNED = 2;
const POWER = 3;
const POSTFIX = 4;
const ATOM = 5;

function binding(tree: Tree): number {
  if ("num" in tree) return ATOM;
  if ("pct" in tree) return POSTFIX;
  if ("pow" in tree) return POWER;
  // "15% of" takes a signed value after it, so it reaches as far as a sign does.
  if ("neg" in tree || "pctof" in tree) return SIGNED;
  return tree.op === "+" || tree.op === "-" ? SUM : PRODUCT;
}

class Generator {
  constructor(private readonly random: () => number) {}

  pick<T>(items: readonly T[]): T {
    return items[Math.floor(this.random() * items.length)];
  }

  number(): string {
    const kind = this.random();
    if (kind < 0.5) return String(Math.floor(this.random() * 20));
    if (kind < 0.75) return String(Math.floor(this.random() * 100_000) / 100);
    if (kind < 0.85) return `0.${String(Math.floor(this.random() * 1000)).padStart(3, "0")}`;
    return String(Math.floor(this.random() * 3_000_000));
  }

  tree(depth: number): Tree {
    if (depth === 0 || this.random() < 0.2) return { num: this.number() };
    const form = this.random();
    if (form < 0.08) return { neg: this.tree(depth - 1) };
    if (form < 0.14) return { pow: this.tree(depth - 1), exp: this.pick([-2, -1, 0, 1, 2, 3]) };
    if (form < 0.19) return { op: this.pick(["+", "-"] as const), a: this.tree(depth - 1), b: { pct: String(Math.floor(this.random() * 60)) } };
    if (form < 0.23) return { pctof: [String(Math.floor(this.random() * 200)), this.tree(depth - 1)] };
    if (form < 0.28) {
      const whole = () => ({ num: String(Math.floor(this.random() * 40) + 1) });
      return { op: "mod", a: this.random() < 0.3 ? { neg: whole() } : whole(), b: whole() };
    }
    return { op: this.pick(["+", "-", "*", "/", "*", "+"] as const), a: this.tree(depth - 1), b: this.tree(depth - 1) };
  }

  // Written as a person might type it: typographic operators now and then, thousands grouped,
  // and products often left implicit.
  text(tree: Tree, place = SUM): string {
    const own = this.bare(tree);
    return binding(tree) < place ? `(${own})` : own;
  }

  private literal(digits: string): string {
    if (/^\d{4,}$/.test(digits) && this.random() < 0.5) return Number(digits).toLocaleString("en-US");
    if (digits.startsWith("0.") && this.random() < 0.3) return digits.slice(1);
    return digits;
  }

  private bare(tree: Tree): string {
    if ("num" in tree) return this.literal(tree.num);
    if ("pct" in tree) return `${this.literal(tree.pct)}%`;
    if ("pctof" in tree) return `${this.literal(tree.pctof[0])}% of ${this.text(tree.pctof[1], SIGNED)}`;
    if ("neg" in tree) return `${this.pick(["-", "−"])}${this.text(tree.neg, SIGNED)}`;
    if ("pow" in tree) return `${this.text(tree.pow, POSTFIX)}${this.pick(["^", "**"])}${tree.exp}`;
    const left = this.text(tree.a, tree.op === "+" || tree.op === "-" ? SUM : PRODUCT);
    const right = this.text(tree.b, tree.op === "+" || tree.op === "-" ? PRODUCT : SIGNED);
    switch (tree.op) {
      case "+":
        return `${left} + ${right}`;
      case "-":
        return `${left} ${this.pick(["-", "−"])} ${right}`;
      case "/":
        return `${left} ${this.pick(["/", "÷"])} ${right}`;
      case "mod":
        return `${left} mod ${right}`;
      case "*": {
        const implicit = /^[\d(]/.test(right) && this.random() < 0.5;
        return implicit ? `${left} ${right}` : `${left} ${this.pick(["*", "×", "x", "·"])} ${right}`;
      }
    }
  }
}

function exact_answers(trees: Tree[], tolerance: string): Exact[] {
  const script = join(import.meta.dirname, "calc_exact.py");
  const out = execFileSync("python3", [script], { input: JSON.stringify({ trees, tolerance }), maxBuffer: 64 << 20 });
  return JSON.parse(out.toString()) as Exact[];
}

describe("arithmetic against exact fractions", () => {
  it("2,000 expressions from a fixed seed", () => {
    const generator = new Generator(seeded(20250307));
    const cases = Array.from({ length: 2000 }, () => {
      const tree = generator.tree(4);
      return { tree, text: generator.text(tree) };
    });
    // Some tens of rounding steps of the largest value met.
    const RELATIVE = 1e-14;
    const answers = exact_answers(
      cases.map((c) => c.tree),
      String(RELATIVE),
    );
    let compared = 0;
    let shown = 0;
    const faults: string[] = [];
    cases.forEach(({ text }, i) => {
      const exact = answers[i];
      if (exact.zero_divisor) return;
      const result = evaluate_calc(text, null);
      const want = Number(exact.value);
      if (Math.abs(want) >= 2 ** 1024 || exact.largest >= 1e300) return;
      if (result.kind !== "value") {
        faults.push(`${text}: ${JSON.stringify(result)}, exact ${exact.value}`);
        return;
      }
      compared += 1;
      const got = Number(result.copy);
      // The copy text is the rounded answer; the value itself is checked through it within the
      // error a double evaluation may gather plus the rounding of the text.
      const rounding = Math.abs(want) >= 1e15 || (want !== 0 && Math.abs(want) < 1e-6) ? Math.abs(want) * 1e-5 : 1e-10 + Math.abs(want) * 1e-11;
      if (Math.abs(got - want) > RELATIVE * Math.max(exact.largest, 1) + rounding) faults.push(`${text}: ${result.copy}, exact ${exact.value}`);
      if (!exact.settled) return;
      shown += 1;
      if (result.display !== exact.display) faults.push(`${text}: shows ${result.display}, exact ${exact.display}`);
    });
    expect(faults).toEqual([]);
    expect(compared).toBeGreaterThan(1800);
    expect(shown).toBeGreaterThan(1500);
  }, PEER_LIMIT_MS);
});

// GNU units' names for ours: the data units are the 1024-based ones.
const UNITS_NAMES: Record<string, string> = {
  in: "inch",
  t: "tonne",
  B: "byte",
  KB: "KiB",
  MB: "MiB",
  GB: "GiB",
  TB: "TiB",
};
const TEMPERATURES: Record<string, string> = { "°C": "tempC", "°F": "tempF", K: "tempK" };

function units_have(v: number, unit: CalcUnit): string {
  const temperature = TEMPERATURES[unit.name];
  if (temperature) return `${temperature}(${v})`;
  return `${v} ${UNITS_NAMES[unit.name] ?? unit.name}`;
}

const units_want = (unit: CalcUnit) => TEMPERATURES[unit.name] ?? UNITS_NAMES[unit.name] ?? unit.name;

// One run of units for many conversions: a "You have" and a "You want" line each.
function units_answers(pairs: [string, string][]): number[] {
  const input = pairs.map(([have, want]) => `${have}\n${want}\n`).join("");
  const out = execFileSync("units", ["-d", "15", "-t"], { input });
  return out.toString().trim().split("\n").map(Number);
}

describe("conversions against GNU units", () => {
  const values = [0, 1, 2.5, 72, -40, 1234.5];
  const unit = (name: string) => UNIT_BY_NAME.get(name)!;
  const pairs: [CalcUnit, CalcUnit][] = [
    ...Object.entries(DEFAULT_TARGETS).map(([from, to]) => [unit(from), unit(to)] as [CalcUnit, CalcUnit]),
    ...[
      ["km", "mm"],
      ["mi", "ft"],
      ["yd", "in"],
      ["t", "oz"],
      ["mg", "lb"],
      ["°F", "K"],
      ["K", "°F"],
      ["°C", "K"],
      ["TB", "B"],
      ["KB", "GB"],
    ].map(([from, to]) => [unit(from), unit(to)] as [CalcUnit, CalcUnit]),
  ];

  it("every default companion and a set of explicit conversions", () => {
    const cases = pairs.flatMap(([from, to]) => values.filter((v) => v >= 0 || from.dim === "temperature").map((v) => ({ v, from, to })));
    const answers = units_answers(cases.map(({ v, from, to }) => [units_have(v, from), units_want(to)]));
    expect(answers.length).toBe(cases.length);
    const faults: string[] = [];
    cases.forEach(({ v, from, to }, i) => {
      const ours = convert_quantity(v, from, to, null);
      if (Math.abs(ours - answers[i]) > 1e-12 * Math.max(1, Math.abs(answers[i]))) {
        faults.push(`${v} ${from.name} to ${to.name}: ${ours}, units ${answers[i]}`);
      }
    });
    expect(faults).toEqual([]);
  }, PEER_LIMIT_MS);

  it("a lone quantity is shown in its companion unit, as units converts it", () => {
    const lone = Object.keys(DEFAULT_TARGETS).map((name) => ({ name, to: unit(DEFAULT_TARGETS[name]) }));
    const answers = units_answers(lone.map(({ name, to }) => [units_have(7, unit(name)), units_want(to)]));
    lone.forEach(({ name, to }, i) => {
      const result = evaluate_calc(`7 ${name === "K" ? "kelvin" : name}`, null);
      expect(result).toMatchObject({ kind: "value", detail: `7 ${name} =` });
      if (result.kind !== "value") return;
      expect(result.display.endsWith(` ${to.name}`)).toBe(true);
      const decimals = Math.abs(answers[i]) >= 100 ? 2 : 4;
      expect(Math.abs(Number(result.copy) - answers[i])).toBeLessThanOrEqual(0.5 * 10 ** -decimals + 1e-9);
    });
  }, PEER_LIMIT_MS);
});
