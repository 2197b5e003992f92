import { describe, expect, it } from "vitest";
import { format_calc_number } from "./calc_numbers";
import { tokenize_calc } from "./calc_tokens";
import { find_unit, type Rates } from "./calc_units";
import { evaluate_calc, type CalcResult } from "./evaluate_calc";

const RATES: Rates = { date: "2025-03-07", rates: { EUR: 1, USD: 1.08, INR: 94.12, GBP: 0.84, JPY: 160.5 }, fetched_at: 1 };

const value = (display: string, copy: string, detail?: string): CalcResult =>
  detail === undefined ? { kind: "value", display, copy } : { kind: "value", display, copy, detail };
const error = (message: string): CalcResult => ({ kind: "error", message });

describe("evaluate_calc", () => {
  it.each([
    ["12*(3+4)", value("84", "84")],
    ["15% of 2400", value("360", "360")],
    ["2^10", value("1,024", "1024")],
    ["1/3", value("0.3333333333", "0.3333333333")],
    ["10 km to mi", value("6.2137 mi", "6.2137", "10 km =")],
    ["10 km", value("6.2137 mi", "6.2137", "10 km =")],
    ["72°F in °C", value("22.2222 °C", "22.2222", "72 °F =")],
    ["3 GB to MB", value("3,072 MB", "3072", "3 GB =")],
    ["5 kg to lb", value("11.0231 lb", "11.0231", "5 kg =")],
    ["100 usd", value("100 USD", "100", "Add “to eur” or another currency to convert")],
    ["10 km =", value("10 km", "10")],
  ])("worked: %s", (input, expected) => {
    expect(evaluate_calc(input, null)).toEqual(expected);
  });

  it.each([
    ["2 3", "6"],
    ["2(3+4)", "14"],
    ["2x3", "6"],
    ["2x.5", "1"],
    ["7 mod 3", "1"],
    ["-7 mod 3", "2"],
    ["7 mod -3", "-2"],
    ["10 mod 3 km", "1"],
    ["-2^2", "-4"],
    ["2^3^2", "512"],
    ["2^-1", "0.5"],
    ["2**10", "1,024"],
    ["sqrt 2^2", "2"],
    ["√16", "4"],
    ["3 sqrt 16", "12"],
    ["abs -5", "5"],
    ["sin 30 + 1", "1.5"],
    ["2pi", "6.2831853072"],
    ["0.1+0.2", "0.3"],
    ["1e15", "1e+15"],
    ["0.0000005", "5e-7"],
    ["0.00000012345678", "1.23457e-7"],
    ["-123456789012345678", "-1.23457e+17"],
    ["999999.999999999", "1,000,000"],
    ["1,000 + 1,2,3", "1,123"],
    ["1. + .5", "1.5"],
    ["2e3", "2,000"],
    ["sin 30", "0.5"],
    ["cos 90", "0"],
    ["tan 45", "1"],
    ["round 2.5", "3"],
    ["round -2.5", "-2"],
    ["floor -1.5", "-2"],
    ["ceil 1.2", "2"],
    ["log 1000", "3"],
    ["LOG2 8", "3"],
    ["ln e", "1"],
    ["5!", "120"],
    ["0!", "1"],
    ["-1!", "-1"],
    ["5 !=", "120"],
    ["200 + 10%", "220"],
    ["2400 - 15%", "2,040"],
    ["10% + 200", "200.1"],
    ["50%", "0.5"],
    ["1/8", "0.125"],
    ["2/3 * 1000", "666.666666667"],
    ["3 * 2 km to m", "6,000 m"],
    ["5 in to mm", "127 mm"],
    ["10 °C + 50 °F", "20 °C"],
    ["-40 °C to °F", "-40 °F"],
    ["0 kelvin", "-273.15 °C"],
    ["300 °K", "26.85 °C"],
    ["10 km + 500 m", "10.5 km"],
    ["10 km mi", "6.2137 mi"],
    ["(2+3) kg to g", "5,000 g"],
    ["1 km / 250 m", "4"],
    ["10% of 50 km", "5 km"],
    ["5 ft", "1.524 m"],
    ["6 '", "1.8288 m"],
    ["1 tb", "1,024 GB"],
    ["2 t", "4,409.25 lb"],
    ["100 usd to usd", "100 USD"],
  ])("answers %s with %s", (input, display) => {
    const result = evaluate_calc(input, null);
    expect(result.kind === "value" ? result.display : result).toBe(display);
  });

  it.each([
    ["tan 90", "tan of 90° is undefined"],
    ["tan -90", "tan of 90° is undefined"],
    ["tan 270", "tan of 90° is undefined"],
    ["171!", "Factorial needs a whole number from 0 to 170"],
    ["2.5!", "Factorial needs a whole number from 0 to 170"],
    ["(-1)!", "Factorial needs a whole number from 0 to 170"],
    ["0 K", "Unknown word “k”"],
    ["10 km to", "Which unit? Try “10 km to mi”"],
    ["10 km = 5", "Which unit? Try “10 km = mi”"],
    ["10 km to parsec", "Unknown unit “parsec”"],
    ["10 to km", "Add a unit to convert, like “10 km to km”"],
    ["km", "Put a number before km"],
    ["foo", "Unknown word “foo”"],
    ["5 km.", "Unexpected “.”"],
    ["1,000,", "Unexpected “,”"],
    ["2 + 😀", "Unexpected “😀”"],
    ["5 °", "Put C or F after the °"],
    ["1e400", "Can't read the number “1e400”"],
    ["2^1024", "Too big to show"],
    ["(-8)^(1/3)", "That power has no real answer"],
    ["10 / 2 km", "Can't divide by km"],
    ["2 km * 3 km", "Can't multiply units together"],
    ["2 km / 3 kg", "Can't multiply units together"],
    ["100 usd to km", "Can't convert USD to km"],
    ["1 / 0", "Can't divide by zero"],
    ["5 mod 0", "Can't divide by zero"],
    ["1 km / 0 m", "Can't divide by zero"],
    ["2^3 km", "A power can't have a unit"],
    ["log20", "log2 needs a number above 0"],
    ["2 ^ 1 km", "A power can't have a unit"],
    ["(1+2))", "Too many )"],
    ["(1+2", "Missing )"],
    ["(1+2 mod", "Incomplete expression"],
    ["(1 2 =", "Expected )"],
    ["1 +", "Incomplete expression"],
    [")", "Unexpected )"],
    ["* 2", "Unexpected “*”"],
    ["sqrt", "sqrt of what?"],
    ["sqrt -4", "No square root of a negative number"],
    ["ln 0", "ln needs a number above 0"],
    ["log -1", "log needs a number above 0"],
    ["log2 0", "log2 needs a number above 0"],
    ["10 km = =", "Which unit? Try “10 km = mi”"],
    ["10 km to mi 3", "Unexpected input at the end"],
  ])("refuses %s", (input, message) => {
    expect(evaluate_calc(input, null)).toEqual(error(message));
  });

  it("converts currencies with the rates, and asks for them without", () => {
    expect(evaluate_calc("100 usd to inr", null)).toEqual({ kind: "needs-rates" });
    expect(evaluate_calc("$5 + €3", null)).toEqual({ kind: "needs-rates" });
    expect(evaluate_calc("100 usd to inr", RATES)).toEqual(
      value("8,714.81 INR", "8714.81", "100 USD =  ·  ECB rate of 2025-03-07"),
    );
    expect(evaluate_calc("$5 + €3", RATES)).toEqual(value("8.24 USD", "8.24", "Add “to eur” or another currency to convert"));
    expect(evaluate_calc("rs. 500 in yen", RATES)).toEqual(value("852.63 JPY", "852.63", "500 INR =  ·  ECB rate of 2025-03-07"));
    expect(evaluate_calc("20 try to eur", RATES)).toEqual(error("No rate for TRY"));
    expect(evaluate_calc("20 eur to try", RATES)).toEqual(error("No rate for TRY"));
    expect(evaluate_calc("20 sek to try", RATES)).toEqual(error("No rate for SEK"));
    expect(evaluate_calc("20 usd to eur", { ...RATES, rates: { EUR: 1, USD: 0 } })).toEqual(error("No rate for USD"));
  });

  it("is empty for blank text", () => {
    expect(evaluate_calc("  \t ", null)).toEqual({ kind: "empty" });
  });
});

describe("nesting and size", () => {
  const deep = (n: number, open: string, inner: string, close: string) => open.repeat(n) + inner + close.repeat(n);

  it.each([
    ["parentheses", (n: number) => deep(n, "(", "1", ")")],
    ["minus signs", (n: number) => deep(n, "-", "1", "")],
    ["functions", (n: number) => deep(n, "abs ", "1", "")],
    ["powers", (n: number) => deep(n, "1^", "1", "")],
    ["percent of", (n: number) => deep(n, "100% of ", "1", "")],
  ])("%s: 256 deep is read, deeper is refused without exhausting the stack", (_, make) => {
    expect(evaluate_calc(make(256), null).kind).toBe("value");
    expect(evaluate_calc(make(257), null)).toEqual(error("That's nested too deeply"));
    expect(evaluate_calc(make(100_000), null)).toEqual(error("That's nested too deeply"));
  });

  it("a 100,000-character paste of a flat sum is read", () => {
    expect(evaluate_calc("1+".repeat(50_000) + "0", null)).toEqual(value("50,000", "50000"));
  });
});

describe("tokenize_calc and find_unit", () => {
  it("reads commas, points and words as the scanner's rules say", () => {
    expect(tokenize_calc("1,2,3 .5 1. rs. 5 ×÷−· π log20")).toEqual([
      { t: "num", v: 123 },
      { t: "num", v: 0.5 },
      { t: "num", v: 1 },
      { t: "word", v: "rs." },
      { t: "num", v: 5 },
      { t: "op", v: "*" },
      { t: "op", v: "/" },
      { t: "op", v: "-" },
      { t: "op", v: "*" },
      { t: "word", v: "pi" },
      { t: "word", v: "log2" },
      { t: "num", v: 0 },
      { t: "end" },
    ]);
  });

  it.each([
    ["t", "t", "mass"],
    ["try", "TRY", "currency"],
    ["KG", "kg", "mass"],
    ["°C", "°C", "temperature"],
    ["₹", "INR", "currency"],
    ["rupees", "INR", "currency"],
    ['"', "in", "length"],
    ["kib", "KB", "data"],
  ])("find_unit(%s) is %s", (word, name, dim) => {
    expect(find_unit(word)).toMatchObject({ name, dim });
  });

  it.each([["k"], ["xau"], ["constructor"], ["toString"]])("find_unit(%s) is none", (word) => {
    expect(find_unit(word)).toBeNull();
  });
});

describe("format_calc_number", () => {
  it.each([
    [0, 10, "0"],
    [-0, 10, "0"],
    [1234567.891, 2, "1,234,567.89"],
    [0.125, 2, "0.13"],
    [-0.125, 2, "-0.13"],
    [2.5, 0, "3"],
    [1e15, 10, "1e+15"],
    [999999999999999, 10, "1,000,000,000,000,000"],
    [0.000001, 10, "0.000001"],
    [1.5e-300, 10, "1.5e-300"],
    [123.456, 20, "123.456"],
  ])("%s with at most %s decimals is %s", (v, most, text) => {
    expect(format_calc_number(v, most)).toBe(text);
  });
});
