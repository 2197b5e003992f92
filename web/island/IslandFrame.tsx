// The island's frame: it takes the size of its content with an animation, clips it, carries the
// theme's grain and ring layers, cross-fades the content when its key changes, and reports its
// rectangle to the native side at every size step so that the hover test follows the pill.
import { motion, useReducedMotion } from "motion/react";
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { invoke } from "../shared/bridge";
import { CrossFade } from "./CrossFade";
import type { CornerRadii, IslandTransition, TweenTransition } from "../shared/motion_presets";

interface Props {
  classes: string;
  radii: CornerRadii;
  grow: string | null;
  transition: IslandTransition;
  fade: TweenTransition;
  content_key: string;
  // Changes whenever the frame may move without changing size (top offset, shape).
  position_key: string;
  on_click: () => void;
  children: ReactNode;
}

interface Size {
  width: number;
  height: number;
}

// The corners as drawn now, clockwise from the top left: without a compositing manager the native
// side cuts the window to this shape.
function drawn_radii(frame: HTMLElement): number[] {
  const style = getComputedStyle(frame);
  return [
    style.borderTopLeftRadius,
    style.borderTopRightRadius,
    style.borderBottomRightRadius,
    style.borderBottomLeftRadius,
  ].map((r) => parseFloat(r) || 0);
}

function report_rect(frame: HTMLElement): void {
  invoke("set_island_rect", {
    x: frame.offsetLeft,
    y: frame.offsetTop,
    width: frame.offsetWidth,
    height: frame.offsetHeight,
    radii: drawn_radii(frame),
  }).catch(() => {});
}

const INSTANT = { duration: 0 } as const;

export function IslandFrame({ classes, radii, grow, transition, fade, content_key, position_key, on_click, children }: Props) {
  const frame = useRef<HTMLDivElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const [size, set_size] = useState<Size | null>(null);
  const [settled, set_settled] = useState(false);
  const reduced = useReducedMotion() === true;

  useLayoutEffect(() => {
    const el = measure.current!;
    const read = () => {
      const box = el.getBoundingClientRect();
      const next = { width: Math.ceil(box.width), height: Math.ceil(box.height) };
      set_size((prev) => (prev && prev.width === next.width && prev.height === next.height ? prev : next));
    };
    read();
    const observer = new ResizeObserver(read);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  // Nothing animates at first mount: the first size is applied at once.
  useEffect(() => {
    if (size !== null && !settled) set_settled(true);
  }, [size, settled]);

  useLayoutEffect(() => {
    const el = frame.current!;
    const report = () => report_rect(el);
    const observer = new ResizeObserver(report);
    observer.observe(el, { box: "border-box" });
    window.addEventListener("resize", report);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", report);
    };
  }, []);

  useLayoutEffect(() => {
    report_rect(frame.current!);
  }, [position_key]);

  const animate = {
    ...(size ? { width: size.width, height: size.height } : {}),
    borderTopLeftRadius: radii.top_left,
    borderTopRightRadius: radii.top_right,
    borderBottomLeftRadius: radii.bottom_left,
    borderBottomRightRadius: radii.bottom_right,
  };
  const frame_transition = !settled || reduced ? INSTANT : transition;
  const fade_transition = reduced ? INSTANT : fade;

  return (
    <motion.div
      ref={frame}
      className={classes}
      initial={false}
      animate={animate}
      transition={frame_transition}
      // Marked while it moves, so that a reader of the page (its tests) can wait for it to rest.
      onAnimationStart={() => frame.current?.setAttribute("data-moving", "")}
      onAnimationComplete={() => {
        frame.current!.removeAttribute("data-moving");
        report_rect(frame.current!);
      }}
      style={grow ? { padding: grow } : undefined}
      onClick={on_click}
    >
      <div className="island-grain" aria-hidden="true" />
      <div className="island-ring" aria-hidden="true" />
      <div className="island-content">
        <div className="island-measure" ref={measure}>
          <CrossFade content_key={content_key} seconds={fade_transition.duration ?? 0} fade_in={settled}>
            {children}
          </CrossFade>
        </div>
      </div>
    </motion.div>
  );
}
