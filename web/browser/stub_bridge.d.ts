import type { NativeBridge } from "../shared/bridge";

export interface StubReply {
  ok?: unknown;
  error?: string;
  echo?: string;
  hold?: boolean;
}

export interface StubConfig {
  replies: Record<string, StubReply>;
}

export interface StubControl {
  calls: { command: string; args: Record<string, unknown> }[];
  emit(event: string, payload: unknown): void;
  listener_count(event: string): number;
  held_count(command: string): number;
  release(command: string, answer: StubReply, index?: number): void;
  set_reply(command: string, answer: StubReply): void;
}

export interface StubTarget {
  __PIVRA__?: NativeBridge;
  __pivra_stub__?: StubControl;
}

export function stub_bridge(config: StubConfig, target: StubTarget): void;
