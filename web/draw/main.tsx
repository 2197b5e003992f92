import { createRoot } from "react-dom/client";
import { DrawApp } from "./DrawApp";
import "./draw.css";

createRoot(document.getElementById("root")!).render(<DrawApp />);
