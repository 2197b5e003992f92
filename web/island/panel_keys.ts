// A tool panel that closes on Escape: while it shows, the island window takes the keyboard (the
// island never has it otherwise) and gives it back to the window that had it when the panel goes.
import { useEffect, useRef } from "react";
import { begin_keys, end_keys } from "./typing_holds";

export function use_escape_closes(on_close: () => void): void {
  const latest = useRef(on_close);
  latest.current = on_close;
  useEffect(() => {
    begin_keys();
    const on_key = (e: KeyboardEvent) => {
      if (e.key === "Escape") latest.current();
    };
    document.addEventListener("keydown", on_key);
    return () => {
      document.removeEventListener("keydown", on_key);
      end_keys(true);
    };
  }, []);
}
