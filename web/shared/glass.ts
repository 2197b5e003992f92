// The glass switch of the settings and tray windows: with the window's backdrop available the
// pages let it show through their own backgrounds.
import { invoke } from "./bridge";
import "./glass.css";

export function apply_glass(): void {
  invoke<boolean>("settings_glass").then(
    (available) => document.documentElement.classList.toggle("glass", available === true),
    () => {},
  );
}
