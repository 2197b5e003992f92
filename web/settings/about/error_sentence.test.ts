import { describe, expect, it } from "vitest";
import { error_sentence } from "./error_sentence";

describe("error_sentence", () => {
  it.each([
    ["update server unreachable", "Update server unreachable."],
    ["Could not check for updates: timed out.", "Could not check for updates: timed out."],
    ["no answer!", "No answer!"],
    ["is the network up?", "Is the network up?"],
    ["élan lost", "Élan lost."],
    ["404", "404."],
    ["x", "X."],
  ])("%j is %j", (text, sentence) => {
    expect(error_sentence(text)).toBe(sentence);
  });
});
