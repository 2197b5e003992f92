import { createRoot } from "react-dom/client";
import { apply_glass } from "../shared/glass";
import { page_settings } from "../shared/hooks";
import { SettingsShell } from "./SettingsShell";
import "./settings.css";

// The page saves whole records, so it must hold the application's record before anything can
// be changed: a failed get_settings is asked again until one arrives.
const GET_SETTINGS_RETRY_MS = 3000;

apply_glass();
void page_settings.connect({ retry_ms: GET_SETTINGS_RETRY_MS });
createRoot(document.getElementById("root")!).render(<SettingsShell />);
