import { createRoot } from "react-dom/client";
import { apply_glass } from "../shared/glass";
import { SettingsApp } from "./SettingsApp";
import "./settings.css";

apply_glass();
createRoot(document.getElementById("root")!).render(<SettingsApp />);
