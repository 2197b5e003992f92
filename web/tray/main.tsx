import { createRoot } from "react-dom/client";
import { apply_glass } from "../shared/glass";
import { start_stepped_motion } from "../shared/stepped_motion";
import { TrayPanel } from "./TrayPanel";
import "./tray.css";
import { TRAY_MOTIONS } from "./tray_motions";

apply_glass();
createRoot(document.getElementById("root")!).render(<TrayPanel />);
start_stepped_motion(document, TRAY_MOTIONS);
