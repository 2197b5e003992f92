import { describe, expect, it } from "vitest";
import {
  HOLD_A_MODIFIER,
  KEY_CANNOT_BE_USED,
  SHORTCUT_KEY_NAMES,
  read_shortcut_keydown,
  shortcut_caps,
  type ShortcutKeyEvent,
} from "./shortcut_keys";

// "C+A" style modifier flags: C Ctrl, A Alt, S Shift, W Win.
function press(code: string, mods = "", key = code): ShortcutKeyEvent {
  return {
    code,
    key,
    ctrlKey: mods.includes("C"),
    altKey: mods.includes("A"),
    shiftKey: mods.includes("S"),
    metaKey: mods.includes("W"),
  };
}

describe("read_shortcut_keydown", () => {
  it.each([
    // Modifiers alone show what is held so far.
    [press("ControlLeft", "C", "Control"), { kind: "partial", text: "Ctrl+…" }],
    [press("AltRight", "CA", "Alt"), { kind: "partial", text: "Ctrl+Alt+…" }],
    [press("ShiftLeft", "CASW", "Shift"), { kind: "partial", text: "Ctrl+Alt+Shift+Win+…" }],
    [press("MetaLeft", "W", "Meta"), { kind: "partial", text: "Win+…" }],
    [press("OSRight", "", "OS"), { kind: "partial", text: "" }],
    [press("ShiftRight", "", "Shift"), { kind: "partial", text: "" }],
    // Escape alone cancels; with a modifier it is a key without a name.
    [press("Escape", "", "Escape"), { kind: "cancel" }],
    [press("Escape", "C", "Escape"), { kind: "invalid", message: KEY_CANNOT_BE_USED }],
    // Completed shortcuts, modifiers in the fixed order.
    [press("KeyN", "CA", "n"), { kind: "done", shortcut: "Ctrl+Alt+N" }],
    [press("KeyK", "SC", "K"), { kind: "done", shortcut: "Ctrl+Shift+K" }],
    [press("Digit7", "W", "7"), { kind: "done", shortcut: "Win+7" }],
    [press("Digit0", "AS", ")"), { kind: "done", shortcut: "Alt+Shift+0" }],
    [press("F9"), { kind: "done", shortcut: "F9" }],
    [press("F9", "S"), { kind: "done", shortcut: "Shift+F9" }],
    [press("F1"), { kind: "done", shortcut: "F1" }],
    [press("F24", "C"), { kind: "done", shortcut: "Ctrl+F24" }],
    // Function keys outside F1..F24 and other keys without a name.
    [press("F0"), { kind: "invalid", message: KEY_CANNOT_BE_USED }],
    [press("F25", "C"), { kind: "invalid", message: KEY_CANNOT_BE_USED }],
    [press("F100", "C"), { kind: "invalid", message: KEY_CANNOT_BE_USED }],
    [press("Numpad5", "C", "5"), { kind: "invalid", message: KEY_CANNOT_BE_USED }],
    [press("Enter", "C", "Enter"), { kind: "invalid", message: KEY_CANNOT_BE_USED }],
    [press("Tab", "A", "Tab"), { kind: "invalid", message: KEY_CANNOT_BE_USED }],
    [press("Backspace", "C", "Backspace"), { kind: "invalid", message: KEY_CANNOT_BE_USED }],
    [press("IntlBackslash", "C", "<"), { kind: "invalid", message: KEY_CANNOT_BE_USED }],
    // Keys that would type text need Ctrl, Alt or Win.
    [press("KeyA", "", "a"), { kind: "invalid", message: HOLD_A_MODIFIER }],
    [press("KeyA", "S", "A"), { kind: "invalid", message: HOLD_A_MODIFIER }],
    [press("Space", "S", " "), { kind: "invalid", message: HOLD_A_MODIFIER }],
    [press("Digit3"), { kind: "invalid", message: HOLD_A_MODIFIER }],
  ])("%o", (event, result) => {
    expect(read_shortcut_keydown(event)).toEqual(result);
  });

  it("names every one of the 22 named keys as the native parser does", () => {
    const expected: [string, string][] = [
      ["Space", "Space"], ["ArrowUp", "Up"], ["ArrowDown", "Down"], ["ArrowLeft", "Left"],
      ["ArrowRight", "Right"], ["PageUp", "PageUp"], ["PageDown", "PageDown"], ["Home", "Home"],
      ["End", "End"], ["Insert", "Insert"], ["Delete", "Delete"], ["Backquote", "\u0060"],
      ["Minus", "-"], ["Equal", "="], ["BracketLeft", "["], ["BracketRight", "]"],
      ["Backslash", "\\"], ["Semicolon", ";"], ["Quote", "'"], ["Comma", ","],
      ["Period", "."], ["Slash", "/"],
    ];
    expect(Object.entries(SHORTCUT_KEY_NAMES)).toEqual(expected);
    for (const [code, name] of expected) {
      expect(read_shortcut_keydown(press(code, "CA"))).toEqual({ kind: "done", shortcut: `Ctrl+Alt+${name}` });
      expect(read_shortcut_keydown(press(code, "S"))).toEqual({ kind: "invalid", message: HOLD_A_MODIFIER });
    }
  });

  it("shows a shortcut as one cap per part", () => {
    expect(shortcut_caps("Ctrl+Alt+N")).toEqual(["Ctrl", "Alt", "N"]);
    expect(shortcut_caps("F9")).toEqual(["F9"]);
    expect(shortcut_caps("Ctrl++")).toEqual(["Ctrl"]);
    expect(shortcut_caps("")).toEqual([]);
  });
});
