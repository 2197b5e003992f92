// Status glyphs of the idle pill and the header: weather, battery, phone.
import { Cloud, CloudDrizzle, CloudFog, CloudLightning, CloudMoon, CloudRain, CloudSnow, CloudSun, Moon, Smartphone, Sun, type LucideIcon } from "lucide-react";
import type { BatteryStatus, PhoneLive } from "../shared/types";
import { battery_tone, phone_low, phone_tooltip, weather_icon, weather_temp_text, weather_tooltip, type WeatherIcon } from "./glyph_rules";
import type { WeatherSnapshot } from "./island_types";

const WEATHER_ICONS: Record<WeatherIcon, LucideIcon> = {
  sun: Sun,
  moon: Moon,
  "cloud-sun": CloudSun,
  "cloud-moon": CloudMoon,
  cloud: Cloud,
  fog: CloudFog,
  drizzle: CloudDrizzle,
  rain: CloudRain,
  snow: CloudSnow,
  lightning: CloudLightning,
};

export function WeatherGlyph({ weather, muted = false }: { weather: WeatherSnapshot; muted?: boolean }) {
  const Icon = WEATHER_ICONS[weather_icon(weather.code, weather.is_day)];
  return (
    <span className={`glyph weather${muted ? " muted" : ""}`} title={weather_tooltip(weather)}>
      <Icon size={14} className="glyph-icon" aria-hidden="true" />
      <span className="nums">{weather_temp_text(weather)}</span>
    </span>
  );
}

export function BatteryGlyph({ battery }: { battery: BatteryStatus }) {
  return (
    <span className="glyph battery">
      <span className="battery-body" aria-hidden="true">
        <span className={`battery-bar tone-${battery_tone(battery)}`} style={{ width: `${battery.percent}%` }} />
      </span>
      <span className="battery-text nums">{battery.percent}%</span>
    </span>
  );
}

export function PhoneGlyph({ phone }: { phone: PhoneLive }) {
  const classes = ["glyph", "phone"];
  if (phone_low(phone)) classes.push("tone-error");
  if (phone.battery?.charging) classes.push("charging");
  if (phone.ringing) classes.push("ringing");
  return (
    <span className={classes.join(" ")} title={phone_tooltip(phone)}>
      <Smartphone size={12} className="phone-icon" aria-label="Phone" />
      {phone.battery && <span className="nums">{phone.battery.percent}%</span>}
    </span>
  );
}
