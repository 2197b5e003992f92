// The weather on the idle island: on or off, the units, and the place found by a search.
import { useState } from "react";
import { MapPin, Search } from "lucide-react";
import { invoke } from "../../shared/bridge";
import type { WeatherSettings } from "../../shared/types";
import { SegmentedControl, SettingsGroup, SettingsRow, Switch } from "../blocks";
import type { SectionProps } from "../sections";

export interface Place {
  label: string;
  latitude: number;
  longitude: number;
}

const UNITS = [
  ["c", "°C"],
  ["f", "°F"],
] as const;

function searchable(text: string): boolean {
  return text.trim().length >= 2;
}

export function WeatherGroup({ settings, save_settings_patch }: SectionProps) {
  const weather = settings.weather;
  const [field, set_field] = useState("");
  const [places, set_places] = useState<Place[] | null>(null);
  const [searching, set_searching] = useState(false);
  const [error, set_error] = useState<string | null>(null);

  const save = (fields: Partial<WeatherSettings>) => save_settings_patch({ weather: { ...weather, ...fields } });

  const search = () => {
    if (!searchable(field)) return;
    set_searching(true);
    set_error(null);
    invoke<Place[]>("weather_search", { query: field })
      .then(set_places, (sentence) => set_error(String(sentence)))
      .finally(() => set_searching(false));
  };

  const choose = (place: Place) => {
    save({ place: place.label, latitude: place.latitude, longitude: place.longitude });
    set_places(null);
    set_field("");
    invoke("weather_refresh").catch(() => {});
  };

  return (
    <SettingsGroup title="Weather">
      <SettingsRow
        label="Show the weather"
        hint="The temperature on the idle island. Pivra asks Open-Meteo (free, no account) for your place's weather every 20 minutes."
      >
        <Switch on={weather.enabled} on_change={(enabled) => save({ enabled })} />
      </SettingsRow>
      {weather.enabled && (
        <>
          <SettingsRow label="Units">
            <SegmentedControl
              value={weather.fahrenheit ? "f" : "c"}
              options={UNITS}
              on_change={(unit) => save({ fahrenheit: unit === "f" })}
            />
          </SettingsRow>
          <div className="place-block">
            <div className="row-label">{weather.place !== "" ? `Place: ${weather.place}` : "Pick your place"}</div>
            <div className="field-line">
              <input
                type="text"
                className="text-field grow"
                placeholder="City or town"
                value={field}
                onChange={(e) => set_field(e.currentTarget.value)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") search();
                }}
              />
              <button
                type="button"
                className="primary-button"
                disabled={searching || !searchable(field)}
                onClick={search}
              >
                <Search size={14} aria-hidden="true" /> {searching ? "Searching…" : "Search"}
              </button>
            </div>
            {error !== null && <div className="field-error">{error}</div>}
            {places !== null && places.length === 0 && <div className="row-hint">No places found.</div>}
            {places !== null && places.length > 0 && (
              <div className="place-results">
                {places.map((place, i) => (
                  <button key={i} type="button" className="small-button" onClick={() => choose(place)}>
                    <MapPin size={13} aria-hidden="true" /> {place.label}
                  </button>
                ))}
              </div>
            )}
          </div>
        </>
      )}
    </SettingsGroup>
  );
}
