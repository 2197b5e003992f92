// A value that is missing or not a finite number counts as the lower bound, so a damaged
// settings record still themes the page instead of writing NaN into the style sheets.
export function clamp(x: number | null | undefined, lo: number, hi: number): number {
  const v = typeof x === "number" && Number.isFinite(x) ? x : lo;
  return Math.min(hi, Math.max(lo, v));
}
