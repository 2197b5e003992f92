// A failure's text as a sentence: a capital first letter and a full stop.
export function error_sentence(text: string): string {
  const [first = "", ...rest] = Array.from(text);
  const sentence = first.toUpperCase() + rest.join("");
  return /[.!?]$/.test(sentence) ? sentence : `${sentence}.`;
}
