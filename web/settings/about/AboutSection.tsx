// The version, the privacy promise, the tour, and updates.
import { Check, Sparkles } from "lucide-react";
import { version } from "../../package.json";
import { invoke_logged } from "../../shared/invoke_logged";
import { SectionFrame, SettingsGroup, SettingsRow } from "../blocks";
import { UpdatesGroup } from "./UpdatesGroup";

export function AboutSection() {
  return (
    <SectionFrame title="About Pivra" lead="The dynamic island any app can talk to.">
      <SettingsGroup>
        <SettingsRow label="Version" hint="Early preview">
          <span className="muted version-text">{version}</span>
        </SettingsRow>
        <SettingsRow
          label="Privacy"
          hint="Everything Pivra sees stays on this computer. No accounts, no tracking, no cloud."
        >
          <Check size={18} className="feed-ok" aria-label="Nothing leaves this computer" />
        </SettingsRow>
        <SettingsRow
          label="Tour"
          hint="A 30-second walk-through on the island: hovering, live activities, tabs and the API."
        >
          <button type="button" className="small-button" onClick={() => invoke_logged("show_tour")}>
            <Sparkles size={13} aria-hidden="true" /> Show the tour again
          </button>
        </SettingsRow>
      </SettingsGroup>
      <UpdatesGroup />
    </SectionFrame>
  );
}
