// A line of text that slides in when it replaces another (the caller keys it by its text), drawn by a
// CSS animation: WebKit keeps memory for every element that a script-driven animation ran on once
// the element is removed, and lyrics replace their line every few seconds for as long as a track plays.
import { useEffect, useRef, useState, type ReactNode } from "react";

// True from the first commit of the component that calls it: lines that a view opens with show at
// once, the ones that replace them slide in.
export function use_opened(): boolean {
  const opened = useRef(false);
  useEffect(() => {
    opened.current = true;
  }, []);
  return opened.current;
}

interface Props {
  className: string;
  enter: boolean;
  block?: boolean;
  children: ReactNode;
}

export function EnteringLine({ className, enter, block, children }: Props) {
  const [entering] = useState(enter);
  const classes = entering ? `${className} line-enter` : className;
  return block ? <div className={classes}>{children}</div> : <span className={classes}>{children}</span>;
}
