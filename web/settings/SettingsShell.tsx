// The settings window's one page: the sidebar, the banner of the last failed save and the
// current section.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Sparkles } from "lucide-react";
import { invoke } from "../shared/bridge";
import { page_settings, use_event, use_settings, use_settings_loaded } from "../shared/hooks";
import { invoke_logged } from "../shared/invoke_logged";
import type { Settings } from "../shared/types";
import { create_save_flow } from "./save_flow";
import { SETTINGS_SECTIONS, find_section } from "./sections";

export function SettingsShell() {
  const [settings, set_settings] = use_settings();
  const loaded = use_settings_loaded();
  const [current, set_current] = useState<string>("general");
  const [banner, set_banner] = useState<string | null>(null);
  const flow = useMemo(
    () =>
      create_save_flow({
        get: page_settings.get,
        set: set_settings,
        loaded: page_settings.loaded,
        save: (record) => invoke<Settings>("save_settings", { settings: record }),
        show_banner: set_banner,
      }),
    [set_settings],
  );
  useEffect(() => page_settings.set_record_filter(flow.accepts_records), [flow]);
  use_event<unknown>("navigate", (page) => set_current(typeof page === "string" ? page : ""));

  // Each section opens at its top, whatever the one before was scrolled to.
  const main = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    main.current?.scrollTo({ top: 0 });
  }, [current]);

  const section = find_section(current);
  return (
    <div className="settings-page">
      <div className="page-glows" aria-hidden="true">
        <span className="page-glow glow-top-left" />
        <span className="page-glow glow-right" />
        <span className="page-glow glow-bottom" />
      </div>
      <nav className="sidebar" aria-label="Settings sections">
        <div className="brand">
          <span className="brand-mark" aria-hidden="true" />
          <span className="brand-word">Pivra</span>
        </div>
        <div className="nav-entries">
          {SETTINGS_SECTIONS.map(({ id, label, icon: Icon }) => (
            <button
              key={id}
              type="button"
              className="nav-entry"
              data-section={id}
              aria-current={id === current ? "page" : undefined}
              onClick={() => set_current(id)}
            >
              <Icon size={16} aria-hidden="true" />
              {label}
            </button>
          ))}
        </div>
        <button type="button" className="demo-button" onClick={() => invoke_logged("send_demo")}>
          <Sparkles size={15} aria-hidden="true" /> Show demo
        </button>
      </nav>
      <main className="main-area" ref={main}>
        {banner !== null && (
          <div className="save-banner" role="alert">
            {banner}
          </div>
        )}
        {section && (
          <fieldset key={section.id} className="section-view" data-section={section.id} disabled={!loaded}>
            {section.receives_settings ? (
              <section.view settings={settings} save_settings_patch={flow.save_settings_patch} />
            ) : (
              <section.view />
            )}
          </fieldset>
        )}
      </main>
    </div>
  );
}
