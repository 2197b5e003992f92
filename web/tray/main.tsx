import { createRoot } from "react-dom/client";
import { apply_glass } from "../shared/glass";
import { TrayPanel } from "./TrayPanel";
import "./tray.css";

apply_glass();
createRoot(document.getElementById("root")!).render(<TrayPanel />);
