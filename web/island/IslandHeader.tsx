import { format_clock } from "../shared/format";
import type { PhoneLive } from "../shared/types";
import { BatteryGlyph, PhoneGlyph, WeatherGlyph } from "./Glyphs";
import type { SystemStatus } from "./island_types";

interface Props {
  now: number;
  use_24h: boolean;
  live: number;
  system: SystemStatus;
  phone: PhoneLive;
}

export function IslandHeader({ now, use_24h, live, system, phone }: Props) {
  const date = new Date(now);
  return (
    <div className="island-header">
      <span>
        {date.toLocaleDateString(undefined, { weekday: "short", day: "numeric", month: "short" })}
        {" · "}
        <span className="nums">{format_clock(date, use_24h)}</span>
      </span>
      <span className="header-right">
        {live > 0 && <span className="accent">{live} live</span>}
        {system.weather && <WeatherGlyph weather={system.weather} muted />}
        {system.battery && <BatteryGlyph battery={system.battery} />}
        {phone.connected && <PhoneGlyph phone={phone} />}
      </span>
    </div>
  );
}

export function EmptyLive() {
  return (
    <div className="empty">
      <div className="empty-title">All quiet</div>
      <div className="empty-sub">
        Apps and scripts can show live activities here. Try <code className="chip">pivra push "Hello"</code>
      </div>
    </div>
  );
}
