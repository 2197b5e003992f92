import { createRoot } from "react-dom/client";
import { apply_glass } from "../shared/glass";
import { page_settings } from "../shared/hooks";
import { start_stepped_motion } from "../shared/stepped_motion";
import { SettingsShell } from "./SettingsShell";
import "./settings.css";
import { SETTINGS_MOTION_ATTRIBUTES, SETTINGS_MOTIONS } from "./settings_motions";

// The page saves whole records, so it must hold the application's record before anything can
// be changed: a failed get_settings is asked again until one arrives.
const GET_SETTINGS_RETRY_MS = 3000;

apply_glass();
void page_settings.connect({ retry_ms: GET_SETTINGS_RETRY_MS });
createRoot(document.getElementById("root")!).render(<SettingsShell />);
start_stepped_motion(document, SETTINGS_MOTIONS, SETTINGS_MOTION_ATTRIBUTES);
