// What one key press means to the shortcut recorder. The names are exactly those the native
// shortcut parser reads.

export const DEFAULT_SHORTCUT = "Ctrl+Alt+N";

export const SHORTCUT_KEY_NAMES: Readonly<Record<string, string>> = {
  Space: "Space",
  ArrowUp: "Up",
  ArrowDown: "Down",
  ArrowLeft: "Left",
  ArrowRight: "Right",
  PageUp: "PageUp",
  PageDown: "PageDown",
  Home: "Home",
  End: "End",
  Insert: "Insert",
  Delete: "Delete",
  Backquote: "`",
  Minus: "-",
  Equal: "=",
  BracketLeft: "[",
  BracketRight: "]",
  Backslash: "\\",
  Semicolon: ";",
  Quote: "'",
  Comma: ",",
  Period: ".",
  Slash: "/",
};

export const KEY_CANNOT_BE_USED = "That key can't be used. Try a letter, a number or F1–F24.";
export const HOLD_A_MODIFIER = "Hold Ctrl, Alt or Super with the key, so typing still works.";

export type ShortcutKeyResult =
  | { kind: "partial"; text: string }
  | { kind: "cancel" }
  | { kind: "invalid"; message: string }
  | { kind: "done"; shortcut: string };

// The parts of a key event the recorder reads.
export interface ShortcutKeyEvent {
  code: string;
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

const MODIFIER_KEYS = new Set(["Control", "Alt", "Shift", "Meta", "OS"]);
const MODIFIER_CODES = /^(Control|Alt|Shift|Meta|OS)(Left|Right)$/;

function held_modifiers(e: ShortcutKeyEvent): string[] {
  const held: string[] = [];
  if (e.ctrlKey) held.push("Ctrl");
  if (e.altKey) held.push("Alt");
  if (e.shiftKey) held.push("Shift");
  if (e.metaKey) held.push("Win");
  return held;
}

function function_key_number(code: string): number | null {
  const m = /^F([1-9][0-9]?)$/.exec(code);
  if (!m) return null;
  const n = Number(m[1]);
  return n <= 24 ? n : null;
}

export function shortcut_key_name(code: string): string | null {
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1];
  m = /^Digit([0-9])$/.exec(code);
  if (m) return m[1];
  const f = function_key_number(code);
  if (f !== null) return `F${f}`;
  return Object.hasOwn(SHORTCUT_KEY_NAMES, code) ? SHORTCUT_KEY_NAMES[code] : null;
}

export function read_shortcut_keydown(e: ShortcutKeyEvent): ShortcutKeyResult {
  const held = held_modifiers(e);
  if (MODIFIER_KEYS.has(e.key) || MODIFIER_CODES.test(e.code)) {
    return { kind: "partial", text: held.length === 0 ? "" : `${held.join("+")}+…` };
  }
  if (e.code === "Escape" && held.length === 0) return { kind: "cancel" };
  const name = shortcut_key_name(e.code);
  if (name === null) return { kind: "invalid", message: KEY_CANNOT_BE_USED };
  if (e.ctrlKey || e.altKey || e.metaKey || function_key_number(e.code) !== null) {
    return { kind: "done", shortcut: [...held, name].join("+") };
  }
  return { kind: "invalid", message: HOLD_A_MODIFIER };
}

// The shortcut shown as key caps: its parts, empty ones dropped.
export function shortcut_caps(shortcut: string): string[] {
  return shortcut.split("+").filter((part) => part !== "");
}
