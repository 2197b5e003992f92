// The calculator's tokens: numbers, operators and lower-case words, scanned in one pass.
import { CalcError } from "./calc_units";

export type CalcToken =
  | { t: "num"; v: number }
  | { t: "op"; v: string }
  | { t: "word"; v: string }
  | { t: "end" };

const OPERATORS = "+-*/^%()!=";
const SYMBOL_SUBSTITUTES: Record<string, CalcToken> = {
  "×": { t: "op", v: "*" },
  "÷": { t: "op", v: "/" },
  "−": { t: "op", v: "-" },
  "·": { t: "op", v: "*" },
  "√": { t: "word", v: "sqrt" },
  "π": { t: "word", v: "pi" },
};
const SINGLE_CHARACTER_WORDS = new Set(["$", "€", "£", "¥", "₹", '"', "'"]);

// Sticky patterns: each matches only at lastIndex, so the scan never looks back.
const NUMBER = /(?:[0-9][0-9,]*(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?/y;
const WORD = /(?:log2|°?[A-Za-z]+\.?)/iy;
const SPACE = /\s/y;

function match_at(pattern: RegExp, text: string, at: number): string | null {
  pattern.lastIndex = at;
  const found = pattern.exec(text);
  return found ? found[0] : null;
}

// A whole character: a surrogate pair is one.
function character_at(text: string, at: number): string {
  return String.fromCodePoint(text.codePointAt(at) ?? 0);
}

export function tokenize_calc(text: string): CalcToken[] {
  const tokens: CalcToken[] = [];
  let at = 0;
  while (at < text.length) {
    const c = text[at];
    if (match_at(SPACE, text, at) !== null) {
      at += 1;
      continue;
    }
    const number = match_at(NUMBER, text, at);
    if (number !== null) {
      // Trailing commas are not part of the number; they are read again and refused.
      const kept = number.replace(/,+$/, "");
      const value = Number(kept.replaceAll(",", ""));
      if (!Number.isFinite(value)) throw new CalcError(`Can't read the number “${kept}”`);
      tokens.push({ t: "num", v: value });
      at += kept.length;
      continue;
    }
    if (c === "*" && text[at + 1] === "*") {
      tokens.push({ t: "op", v: "^" });
      at += 2;
      continue;
    }
    if (OPERATORS.includes(c)) {
      tokens.push({ t: "op", v: c });
      at += 1;
      continue;
    }
    if (Object.hasOwn(SYMBOL_SUBSTITUTES, c)) {
      tokens.push(SYMBOL_SUBSTITUTES[c]);
      at += 1;
      continue;
    }
    if (SINGLE_CHARACTER_WORDS.has(c)) {
      tokens.push({ t: "word", v: c });
      at += 1;
      continue;
    }
    const word = match_at(WORD, text, at);
    if (word !== null) {
      let kept = word.toLowerCase();
      // A removed point is read again as the start of the next token (2x.5 is 2, x, 0.5).
      if (kept.endsWith(".") && kept !== "rs.") kept = kept.slice(0, -1);
      tokens.push({ t: "word", v: kept });
      at += kept.length;
      continue;
    }
    if (c === "°") throw new CalcError("Put C or F after the °");
    throw new CalcError(`Unexpected “${character_at(text, at)}”`);
  }
  tokens.push({ t: "end" });
  return tokens;
}
