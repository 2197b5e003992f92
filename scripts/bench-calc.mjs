// Times the calculator's evaluation as typing does it: every prefix of a 300-character input (one
// evaluation per keystroke) and one 5,000-character input, against the 16.7 ms of a frame.
// Usage: node scripts/bench-calc.mjs <bundled evaluate_calc.mjs>
import { performance } from "node:perf_hooks";

const { evaluate_calc } = await import(process.argv[2]);
const RATES = { date: "2025-03-07", rates: { EUR: 1, USD: 1.08, INR: 94.12, GBP: 0.84, JPY: 160.5 }, fetched_at: 0 };
const FRAME_MS = 1000 / 60;
const AIM_P99_MS = 1;

// A long line as a person might build it: sums, products, powers, functions, percentages, units.
function typed_input(length) {
  const parts = ["12*(3+4)", " + 15% of 2400", " - sqrt 81", " + 2^10", " × 3.5", " ÷ (1,000 - 7)", " + sin 30", " - 5!", " + 10%"];
  let text = "";
  for (let i = 0; text.length < length; i += 1) text += parts[i % parts.length];
  return text.slice(0, length);
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function time_prefixes(text, rounds) {
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    for (let end = 1; end <= text.length; end += 1) {
      const prefix = text.slice(0, end);
      const start = performance.now();
      evaluate_calc(prefix, RATES);
      times.push(performance.now() - start);
    }
  }
  return times.sort((a, b) => a - b);
}

// Warm the engine's compiler as a page that has been used a little would be.
time_prefixes(typed_input(300), 5);

const keystrokes = time_prefixes(typed_input(300), 20);
const long_input = typed_input(5000);
const long_times = [];
for (let i = 0; i < 10; i += 1) evaluate_calc(long_input, RATES);
for (let i = 0; i < 50; i += 1) {
  const start = performance.now();
  evaluate_calc(long_input, RATES);
  long_times.push(performance.now() - start);
}
long_times.sort((a, b) => a - b);
const converted = `${typed_input(300)} usd to inr`;
const conversion = time_prefixes(converted, 5);

const ms = (v) => `${v.toFixed(4)} ms`;
console.log(`keystrokes of a 300-character input (${keystrokes.length} evaluations):`);
console.log(`  median ${ms(percentile(keystrokes, 50))}, p99 ${ms(percentile(keystrokes, 99))}, max ${ms(keystrokes[keystrokes.length - 1])}`);
console.log(`keystrokes of a 300-character currency conversion: p99 ${ms(percentile(conversion, 99))}`);
console.log(`one 5,000-character input: median ${ms(percentile(long_times, 50))}, p90 ${ms(percentile(long_times, 90))}, max ${ms(long_times[long_times.length - 1])}`);
console.log(`frame ${ms(FRAME_MS)}; aim: p99 per keystroke under ${AIM_P99_MS} ms, the long input within a frame`);
// A single worst time is the machine's (a collection, another process), not the evaluator's.
const met = percentile(keystrokes, 99) < AIM_P99_MS && percentile(long_times, 50) < FRAME_MS;
console.log(met ? "aim met" : "aim NOT met");
process.exit(met ? 0 : 1);
