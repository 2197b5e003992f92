import type { NativeBridge } from "../shared/bridge";

export interface StubReply {
  ok?: unknown;
  error?: string;
}

export interface StubConfig {
  replies: Record<string, StubReply>;
}

export interface StubControl {
  calls: { command: string; args: Record<string, unknown> }[];
  emit(event: string, payload: unknown): void;
  listener_count(event: string): number;
}

export interface StubTarget {
  __PIVRA__?: NativeBridge;
  __pivra_stub__?: StubControl;
}

export function stub_bridge(config: StubConfig, target: StubTarget): void;
