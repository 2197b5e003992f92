// The frame's content, cross-faded when its key changes: the new view fades in, the one it replaces
// keeps its last content and place and fades out above the layout, each by a CSS animation.
// Script-driven animations would do the same, but WebKit keeps memory for every element one ran on
// once the element is removed, and a busy card list replaces the view several times a second.
// Each going view leaves on its own time, so views that change faster than the fade never pile up.
import { useCallback, useLayoutEffect, useRef, useState, type ReactNode, type Ref } from "react";

interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

interface GoingView {
  key: string;
  children: ReactNode;
  box: Box;
}

interface ViewProps {
  view_key: string;
  seconds: number;
  // Fixed when the view mounts: the content the frame opens with shows at once.
  fade_in: boolean;
  // Where a going view stays while it fades out; null while it is shown.
  going: Box | null;
  on_gone: (key: string) => void;
  ref?: Ref<HTMLDivElement>;
  children: ReactNode;
}

function FadingView({ view_key, seconds, fade_in, going, on_gone, ref, children }: ViewProps) {
  const [entering] = useState(fade_in && seconds > 0);
  const is_going = going !== null;
  useLayoutEffect(() => {
    if (!is_going) return;
    const timer = setTimeout(() => on_gone(view_key), seconds * 1000);
    return () => clearTimeout(timer);
  }, [is_going, view_key, seconds, on_gone]);
  const phase = is_going ? " island-view-exit" : entering ? " island-view-enter" : "";
  const style = { animationDuration: `${seconds}s`, ...(going ? { position: "absolute" as const, ...going } : {}) };
  return (
    <div ref={ref} className={`island-view${phase}`} style={style} inert={is_going}>
      {children}
    </div>
  );
}

interface Props {
  content_key: string;
  seconds: number;
  fade_in: boolean;
  children: ReactNode;
}

export function CrossFade({ content_key, seconds, fade_in, children }: Props) {
  const shown = useRef<HTMLDivElement>(null);
  // What the shown view last drew, for it to keep while it goes.
  const drawn = useRef<ReactNode>(children);
  useLayoutEffect(() => {
    drawn.current = children;
  });
  const [shown_key, set_shown_key] = useState(content_key);
  const [going, set_going] = useState<GoingView[]>([]);
  if (shown_key !== content_key) {
    const el = shown.current;
    const box = el ? { left: el.offsetLeft, top: el.offsetTop, width: el.offsetWidth, height: el.offsetHeight } : null;
    const leaving = seconds > 0 && box ? [{ key: shown_key, children: drawn.current, box }] : [];
    set_shown_key(content_key);
    set_going((list) => [...list.filter((v) => v.key !== content_key && v.key !== shown_key), ...leaving]);
  }
  const on_gone = useCallback((key: string) => set_going((list) => list.filter((v) => v.key !== key)), []);
  return (
    <>
      {going.map((v) => (
        <FadingView key={v.key} view_key={v.key} seconds={seconds} fade_in={false} going={v.box} on_gone={on_gone}>
          {v.children}
        </FadingView>
      ))}
      <FadingView key={content_key} view_key={content_key} seconds={seconds} fade_in={fade_in} going={null} on_gone={on_gone} ref={shown}>
        {children}
      </FadingView>
    </>
  );
}
