// The island's endless animations (the turning ring, the sliding bar, the equaliser, the rocking
// phone, the memo's pulse, the turning layers of the aurora and neon themes) are held paused by
// the style sheets and moved on from here a few times a second. A running animation has the page
// redrawn at every display frame; a stepped one costs one small redraw a step, which software
// rendering can afford. Nothing runs while the page has no endless animation or is hidden.

export const STEP_MS = 100;

function endless(animation: Animation): boolean {
  return animation.effect?.getTiming().iterations === Infinity;
}

// Moves every endless animation of `doc` to `elapsed` ms (all share one time, so the delays that
// set them out of step keep doing so); the number moved.
export function step_animations(doc: Document, elapsed: number): number {
  let moved = 0;
  for (const animation of doc.getAnimations()) {
    if (!endless(animation)) continue;
    animation.currentTime = elapsed;
    moved += 1;
  }
  return moved;
}

// Steps the endless animations of `doc` until the returned function is called. The page's
// changes are watched for animations that appear; the steps stop when none is left.
export function start_stepped_animations(doc: Document = document, step_ms = STEP_MS): () => void {
  const origin = performance.now();
  let timer: ReturnType<typeof setInterval> | undefined;
  const stop = () => {
    clearInterval(timer);
    timer = undefined;
  };
  const step = () => {
    if (doc.visibilityState === "hidden" || step_animations(doc, performance.now() - origin) === 0) stop();
  };
  const check = () => {
    if (timer !== undefined || doc.visibilityState === "hidden") return;
    if (step_animations(doc, performance.now() - origin) > 0) timer = setInterval(step, step_ms);
  };
  const observer = new MutationObserver(check);
  observer.observe(doc.documentElement, { subtree: true, childList: true, attributes: true });
  doc.addEventListener("visibilitychange", check);
  check();
  return () => {
    observer.disconnect();
    doc.removeEventListener("visibilitychange", check);
    stop();
  };
}
