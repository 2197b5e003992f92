import { createRoot } from "react-dom/client";
import { IslandApp } from "./IslandApp";
import "./island.css";

createRoot(document.getElementById("root")!).render(<IslandApp />);
