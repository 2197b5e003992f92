import { createRoot } from "react-dom/client";
import { IslandPage } from "./IslandPage";
import "./island.css";
import "./theme.css";
import "./cards.css";
import { ENDLESS_MOTIONS } from "./endless_motions";
import { start_stepped_motion } from "../shared/stepped_motion";

createRoot(document.getElementById("root")!).render(<IslandPage />);
start_stepped_motion(document, ENDLESS_MOTIONS);
