import { X } from "lucide-react";

// The overlay before anything is drawn: a clear sheet over the screen.
export function DrawApp() {
  return (
    <div className="draw-sheet" data-empty="">
      <X className="draw-close" aria-hidden="true" size={16} />
    </div>
  );
}
