import { Coffee, Cpu, MemoryStick, Moon, StickyNote } from "lucide-react";
import type { PhoneLive, Settings } from "../shared/types";
import { ClockText } from "./ClockText";
import { BatteryGlyph, PhoneGlyph, WeatherGlyph } from "./Glyphs";
import type { SystemStatus, ToolsStatus } from "./island_types";
import type { IdleFigures } from "./number_texts";

interface Props {
  settings: Settings;
  system: SystemStatus;
  tools: ToolsStatus;
  phone: PhoneLive;
  pinned_note: string | null;
  figures: IdleFigures | null;
}

export function IdleView({ settings, system, tools, phone, pinned_note, figures }: Props) {
  if (settings.idle_style === "minimal" || settings.idle_style === "hidden") return <div className="idle-strip" />;
  const flags = tools.dnd || tools.keep_awake;
  const anything = settings.show_clock || system.battery || flags || system.weather || phone.connected || pinned_note || figures;
  if (!anything) {
    return (
      <div className="idle-row">
        <span className="idle-dot" />
      </div>
    );
  }
  return (
    <div className="idle-row">
      {settings.show_clock && <ClockText use_24h={settings.use_24h_clock} />}
      {flags && (
        <span className="idle-flags">
          {tools.dnd && <Moon size={13} aria-label="Do not disturb" />}
          {tools.keep_awake && <Coffee size={13} aria-label="Keeping awake" />}
        </span>
      )}
      {pinned_note && (
        <span className="idle-note" title={pinned_note}>
          <StickyNote size={12} className="accent" aria-hidden="true" />
          <span className="idle-note-text">{pinned_note}</span>
        </span>
      )}
      {figures && (
        <span className="idle-figures nums" title={`CPU ${figures.cpu} · memory ${figures.ram}`}>
          <Cpu size={12} className="muted" aria-hidden="true" />
          {figures.cpu}
          <MemoryStick size={12} className="muted" aria-hidden="true" />
          {figures.ram}
        </span>
      )}
      {system.weather && <WeatherGlyph weather={system.weather} />}
      {system.battery && <BatteryGlyph battery={system.battery} />}
      {phone.connected && <PhoneGlyph phone={phone} />}
    </div>
  );
}
