import { createRoot } from "react-dom/client";
import { IslandPage } from "./IslandPage";
import "./island.css";
import "./theme.css";
import "./cards.css";
import { start_stepped_animations } from "./stepped_animations";

createRoot(document.getElementById("root")!).render(<IslandPage />);
start_stepped_animations();
