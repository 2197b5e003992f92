import { createRoot } from "react-dom/client";
import { apply_glass } from "../shared/glass";
import { TrayApp } from "./TrayApp";
import "./tray.css";

apply_glass();
createRoot(document.getElementById("root")!).render(<TrayApp />);
