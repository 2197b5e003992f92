// A recursive-descent parser over the calculator's tokens that computes as it parses.
import type { CalcToken } from "./calc_tokens";
import { CalcError, convert_quantity, find_unit, type CalcUnit, type Rates } from "./calc_units";

export interface CalcQuantity {
  v: number;
  unit: CalcUnit | null;
  // Set by a trailing % sign: acts on the left-hand side of a sum (2400 - 15%).
  pct: boolean;
}

export interface CalcInput {
  value: CalcQuantity;
  target: CalcUnit | null;
}

export const CALC_CONSTANTS: Record<string, number> = { pi: 3.141592653589793, e: 2.718281828459045 };
export const CONVERSION_WORDS = new Set(["to", "in", "as", "into"]);

// A pasted run of "(" or "-" must not exhaust the script stack.
export const MAX_NESTING = 256;
export const TOO_DEEP = "That's nested too deeply";

const SNAP_BELOW = 1e-12;
const snap = (r: number) => (Math.abs(r) < SNAP_BELOW ? 0 : r);
const radians = (degrees: number) => (degrees * Math.PI) / 180;

function above_zero(name: string, f: (x: number) => number): (x: number) => number {
  return (x) => {
    if (x <= 0) throw new CalcError(`${name} needs a number above 0`);
    return f(x);
  };
}

export const CALC_FUNCTIONS: Record<string, (x: number) => number> = {
  sqrt: (x) => {
    if (x < 0) throw new CalcError("No square root of a negative number");
    return Math.sqrt(x);
  },
  cbrt: Math.cbrt,
  abs: Math.abs,
  // Halves towards positive infinity: 2.5 gives 3, -2.5 gives -2.
  round: Math.round,
  floor: Math.floor,
  ceil: Math.ceil,
  ln: above_zero("ln", Math.log),
  log: above_zero("log", Math.log10),
  log2: above_zero("log2", Math.log2),
  exp: Math.exp,
  sin: (x) => snap(Math.sin(radians(x))),
  cos: (x) => snap(Math.cos(radians(x))),
  tan: (x) => {
    const angle = ((x % 180) + 180) % 180;
    if (Math.abs(angle - 90) <= 1e-9) throw new CalcError("tan of 90° is undefined");
    return snap(Math.tan(radians(x)));
  },
};

const MAX_FACTORIAL = 170;

function factorial(n: number): number {
  if (!Number.isInteger(n) || n < 0 || n > MAX_FACTORIAL) {
    throw new CalcError(`Factorial needs a whole number from 0 to ${MAX_FACTORIAL}`);
  }
  let product = 1;
  for (let i = 2; i <= n; i += 1) product *= i;
  return product;
}

const plain = (v: number, unit: CalcUnit | null = null): CalcQuantity => ({ v, unit, pct: false });

function add_sub(a: CalcQuantity, b: CalcQuantity, sign: number, rates: Rates | null): CalcQuantity {
  if (b.pct && !a.pct) return plain(a.v + sign * a.v * b.v, a.unit);
  if (a.unit && b.unit) return plain(a.v + sign * convert_quantity(b.v, b.unit, a.unit, rates), a.unit);
  return plain(a.v + sign * b.v, a.unit ?? b.unit);
}

type MulOp = "*" | "/" | "mod";

function mul_div(a: CalcQuantity, b: CalcQuantity, op: MulOp, rates: Rates | null): CalcQuantity {
  if (a.unit && b.unit) {
    if (op === "/" && a.unit.dim === b.unit.dim) {
      const divisor = convert_quantity(b.v, b.unit, a.unit, rates);
      if (divisor === 0) throw new CalcError("Can't divide by zero");
      return plain(a.v / divisor);
    }
    throw new CalcError("Can't multiply units together");
  }
  const unit = a.unit ?? (op === "*" ? b.unit : null);
  if (op === "/" && b.unit) throw new CalcError(`Can't divide by ${b.unit.name}`);
  if (op === "*") return plain(a.v * b.v, unit);
  if (b.v === 0) throw new CalcError("Can't divide by zero");
  if (op === "mod") return plain(((a.v % b.v) + b.v) % b.v, unit);
  return plain(a.v / b.v, unit);
}

export class CalcParser {
  private at = 0;
  private depth = 0;

  constructor(
    private readonly tokens: CalcToken[],
    private readonly rates: Rates | null,
  ) {}

  peek(offset = 0): CalcToken {
    return this.tokens[Math.min(this.at + offset, this.tokens.length - 1)];
  }

  next(): CalcToken {
    const token = this.peek();
    if (this.at < this.tokens.length - 1) this.at += 1;
    return token;
  }

  isOp(op: string): boolean {
    const token = this.peek();
    return token.t === "op" && token.v === op;
  }

  isWord(word: string): boolean {
    const token = this.peek();
    return token.t === "word" && token.v === word;
  }

  atEnd(): boolean {
    return this.peek().t === "end";
  }

  startsValue(): boolean {
    const token = this.peek();
    if (token.t === "num") return true;
    if (token.t === "op") return token.v === "(";
    return token.t === "word" && (Object.hasOwn(CALC_CONSTANTS, token.v) || Object.hasOwn(CALC_FUNCTIONS, token.v));
  }

  input(): CalcInput {
    const value = this.expr();
    let target: CalcUnit | null = null;
    const token = this.peek();
    if (token.t === "word" && CONVERSION_WORDS.has(token.v)) {
      this.next();
      target = this.unitWord("Which unit? Try “10 km to mi”");
    } else if (this.isOp("=")) {
      this.next();
      if (!this.atEnd()) target = this.unitWord("Which unit? Try “10 km = mi”");
    } else if (token.t === "word" && value.unit && find_unit(token.v)) {
      this.next();
      target = find_unit(token.v);
    }
    const left = this.peek();
    if (left.t === "op" && left.v === ")") throw new CalcError("Too many )");
    if (left.t === "word") throw new CalcError(`Unknown word “${left.v}”`);
    if (left.t !== "end") throw new CalcError("Unexpected input at the end");
    return { value, target };
  }

  unitWord(hint: string): CalcUnit {
    const token = this.next();
    if (token.t !== "word") throw new CalcError(hint);
    const unit = find_unit(token.v);
    if (!unit) throw new CalcError(`Unknown unit “${token.v}”`);
    return unit;
  }

  // Every rule that calls back into a looser one goes through here, so the depth of the
  // script stack follows the nesting of the input.
  private nested<T>(rule: () => T): T {
    if (this.depth >= MAX_NESTING) throw new CalcError(TOO_DEEP);
    this.depth += 1;
    try {
      return rule();
    } finally {
      this.depth -= 1;
    }
  }

  expr(): CalcQuantity {
    let left = this.term();
    while (this.isOp("+") || this.isOp("-")) {
      const sign = this.isOp("-") ? -1 : 1;
      this.next();
      const right = this.term();
      left = this.addSub(left, right, sign);
    }
    return left;
  }

  addSub(a: CalcQuantity, b: CalcQuantity, sign: number): CalcQuantity {
    return add_sub(a, b, sign, this.rates);
  }

  term(): CalcQuantity {
    let left = this.unary();
    for (;;) {
      let op: MulOp;
      if (this.isOp("*") || this.isOp("/")) op = (this.next() as { v: MulOp }).v;
      else if (this.isWord("x")) {
        this.next();
        op = "*";
      } else if (this.isWord("mod")) {
        this.next();
        op = "mod";
      } else if (this.startsValue()) op = "*";
      else return left;
      left = this.mulDiv(left, this.unary(), op);
    }
  }

  mulDiv(a: CalcQuantity, b: CalcQuantity, op: MulOp): CalcQuantity {
    return mul_div(a, b, op, this.rates);
  }

  unary(): CalcQuantity {
    if (this.isOp("-")) {
      this.next();
      const q = this.nested(() => this.unary());
      return { ...q, v: -q.v };
    }
    if (this.isOp("+")) {
      this.next();
      return this.nested(() => this.unary());
    }
    const token = this.peek();
    if (token.t === "word" && Object.hasOwn(CALC_FUNCTIONS, token.v)) {
      this.next();
      if (this.atEnd()) throw new CalcError(`${token.v} of what?`);
      const q = this.nested(() => this.unary());
      return plain(CALC_FUNCTIONS[token.v](q.v), q.unit);
    }
    return this.power();
  }

  power(): CalcQuantity {
    const base = this.postfix();
    if (!this.isOp("^")) return base;
    this.next();
    const exponent = this.nested(() => this.unary());
    if (exponent.unit) throw new CalcError("A power can't have a unit");
    const v = base.v ** exponent.v;
    if (Number.isNaN(v)) throw new CalcError("That power has no real answer");
    return plain(v, base.unit);
  }

  postfix(): CalcQuantity {
    let q = this.primary();
    for (;;) {
      if (this.isOp("!")) {
        this.next();
        q = plain(factorial(q.v), q.unit);
      } else if (this.isOp("%")) {
        this.next();
        if (this.isWord("of")) {
          this.next();
          const b = this.nested(() => this.unary());
          q = plain((q.v / 100) * b.v, b.unit);
        } else {
          q = { v: q.v / 100, unit: null, pct: true };
        }
      } else {
        return q;
      }
    }
  }

  primary(): CalcQuantity {
    let prefix: CalcUnit | null = null;
    const first = this.peek();
    if (first.t === "word" && this.peek(1).t === "num") {
      const unit = find_unit(first.v);
      if (unit?.dim === "currency") {
        this.next();
        prefix = unit;
      }
    }
    const token = this.next();
    let q: CalcQuantity;
    if (token.t === "num") {
      q = plain(token.v);
    } else if (token.t === "op" && token.v === "(") {
      q = this.nested(() => this.expr());
      if (!this.isOp(")")) throw new CalcError(this.atEnd() ? "Missing )" : "Expected )");
      this.next();
    } else if (token.t === "word" && Object.hasOwn(CALC_CONSTANTS, token.v)) {
      q = plain(CALC_CONSTANTS[token.v]);
    } else if (token.t === "end") {
      throw new CalcError("Incomplete expression");
    } else if (token.t === "word") {
      throw new CalcError(find_unit(token.v) ? `Put a number before ${token.v}` : `Unknown word “${token.v}”`);
    } else if (token.v === ")") {
      throw new CalcError("Unexpected )");
    } else {
      throw new CalcError(`Unexpected “${token.v}”`);
    }
    if (prefix) return { ...q, unit: prefix };
    const after = this.peek();
    if (after.t === "word") {
      const unit = find_unit(after.v);
      if (unit) {
        this.next();
        return { ...q, unit };
      }
    }
    return q;
  }
}
