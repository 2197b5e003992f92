// Texts and choices of the small status glyphs: weather, battery, phone.
import type { BatteryStatus, PhoneLive } from "../shared/types";
import type { WeatherSnapshot } from "./island_types";

export type WeatherIcon = "sun" | "moon" | "cloud-sun" | "cloud-moon" | "cloud" | "fog" | "drizzle" | "rain" | "snow" | "lightning";

export function weather_icon(code: number, is_day: boolean): WeatherIcon {
  if (code === 0 || code === 1) return is_day ? "sun" : "moon";
  if (code === 2) return is_day ? "cloud-sun" : "cloud-moon";
  if (code === 3) return "cloud";
  if (code === 45 || code === 48) return "fog";
  if (code >= 51 && code <= 57) return "drizzle";
  if ((code >= 61 && code <= 67) || (code >= 80 && code <= 82)) return "rain";
  if ((code >= 71 && code <= 77) || code === 85 || code === 86) return "snow";
  if (code >= 95) return "lightning";
  return "cloud";
}

export function weather_unit(w: WeatherSnapshot): string {
  return w.fahrenheit ? "°F" : "°";
}

export function weather_temp_text(w: WeatherSnapshot): string {
  return `${Math.round(w.temp)}${weather_unit(w)}`;
}

export function weather_tooltip(w: WeatherSnapshot): string {
  const unit = weather_unit(w);
  const summary = w.summary === "" ? "Weather" : w.summary;
  return `${summary} · ${w.place} · H ${Math.round(w.high)}${unit} L ${Math.round(w.low)}${unit}`;
}

export type BatteryTone = "success" | "error" | "fg";

export function battery_tone(b: BatteryStatus): BatteryTone {
  if (b.charging) return "success";
  if (b.percent <= 20) return "error";
  return "fg";
}

export function phone_tooltip(p: PhoneLive): string {
  const name = p.name || "Phone";
  if (!p.battery) return `${name} · connected`;
  return `${name} · ${p.battery.percent}%${p.battery.charging ? ", charging" : ""}`;
}

export function phone_low(p: PhoneLive): boolean {
  return p.battery !== null && p.battery.percent <= 20 && !p.battery.charging;
}
