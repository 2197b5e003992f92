// The island's motion, derived from the appearance settings. The descriptions are in the form
// the animation library takes as a transition.
import { clamp } from "./clamp";
import type { AppearanceSettings } from "./types";

export interface SpringTransition {
  type: "spring";
  stiffness: number;
  damping: number;
  mass: number;
}

export interface TweenTransition {
  type: "tween";
  duration: number;
  ease: readonly [number, number, number, number] | "easeOut";
}

export type IslandTransition = SpringTransition | TweenTransition;

export const REFERENCE_SPRING: SpringTransition = { type: "spring", stiffness: 430, damping: 34, mass: 0.85 };

function island_duration_ms(animation_ms: number): number {
  return clamp(animation_ms, 150, 600);
}

export function island_transition(animation_ms: number, easing: string): IslandTransition {
  const t = island_duration_ms(animation_ms);
  if (easing === "smooth") return { type: "tween", duration: t / 1000, ease: [0.45, 0, 0.2, 1] };
  if (easing === "snappy") return { type: "tween", duration: (0.75 * t) / 1000, ease: [0.2, 0.9, 0.25, 1] };
  if (t === 300) return REFERENCE_SPRING;
  // Stretches the reference motion in time by t / 300 while keeping its damping ratio.
  const k = 300 / t;
  return { type: "spring", stiffness: 430 * k * k, damping: 34 * k, mass: 0.85 };
}

export function fade_transition(animation_ms: number): TweenTransition {
  const t = island_duration_ms(animation_ms);
  return { type: "tween", duration: Math.round((180 * t) / 300) / 1000, ease: "easeOut" };
}

export interface CornerRadii {
  top_left: number;
  top_right: number;
  bottom_left: number;
  bottom_right: number;
}

export function corner_radii(shape: string, radius: number): CornerRadii {
  const top = shape === "notch" ? 0 : radius;
  return { top_left: top, top_right: top, bottom_left: radius, bottom_right: radius };
}

export function hover_grow_padding(hover_grow: number): string | null {
  const g = clamp(Math.round(hover_grow), 0, 20);
  if (g === 0) return null;
  return `${g / 4}px ${g / 2}px`;
}

export function hover_delay(a: AppearanceSettings, opening: boolean): number {
  return opening ? clamp(a.hover_delay_ms, 0, 1500) : clamp(a.collapse_grace_ms, 0, 3000);
}

export function black_notch_active(a: AppearanceSettings, expanded: boolean): boolean {
  return a.shape === "notch" && a.black_notch === true && !expanded;
}
