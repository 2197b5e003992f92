import { createRoot } from "react-dom/client";
import { IslandPage } from "./IslandPage";
import "./island.css";
import "./theme.css";
import "./cards.css";

createRoot(document.getElementById("root")!).render(<IslandPage />);
