import type { PhoneLive } from "../shared/types";
import { CliCommand, use_cli_status } from "./CliCommand";
import { DateAndClock } from "./ClockText";
import { BatteryGlyph, PhoneGlyph, WeatherGlyph } from "./Glyphs";
import type { SystemStatus } from "./island_types";

interface Props {
  use_24h: boolean;
  live: number;
  system: SystemStatus;
  phone: PhoneLive;
}

export function IslandHeader({ use_24h, live, system, phone }: Props) {
  return (
    <div className="island-header">
      <DateAndClock use_24h={use_24h} />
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
  const [cli, set_cli] = use_cli_status();
  return (
    <div className="empty">
      <div className="empty-title">All quiet</div>
      <div className="empty-sub">
        Apps and scripts can show live activities here.
        {cli?.command && " Try "}
        {cli?.available && <CliCommand status={cli} on_status={set_cli} args={'push "Hello"'} code_class="chip" />}
      </div>
    </div>
  );
}
