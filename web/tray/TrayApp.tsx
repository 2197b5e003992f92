import { useLayoutEffect, useRef } from "react";
import { current_window, use_settings } from "../shared/hooks";

const PANEL_WIDTH = 268;

// The panel's window is as tall as its menu: it follows the panel's height.
export function TrayApp() {
  use_settings();
  const panel = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = panel.current;
    if (!element) return;
    const fit = () => {
      current_window.setSize(PANEL_WIDTH, Math.ceil(element.getBoundingClientRect().height)).catch((sentence) => {
        console.warn(`could not size the tray panel: ${sentence}`);
      });
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return (
    <div className="tray-panel" ref={panel}>
      <p className="tray-empty">Pivra</p>
    </div>
  );
}
